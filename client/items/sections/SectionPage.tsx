import type { SectionType } from "../../data/itemTypes"
import { useI18n } from "../../i18n"
import { EmptyPage } from "../../shell/EmptyPage"

export function SectionPage({ type }: { type: SectionType }) {
  const { t } = useI18n()
  // i18n-keys: sections.*
  return <EmptyPage page={`section:${type}`} crumbs={[{ label: "kelvoria", to: "/" }, { label: t(`sections.${type}`) }]} />
}
