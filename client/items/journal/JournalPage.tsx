import { useI18n } from "../../i18n"
import { EmptyPage } from "../../shell/EmptyPage"

export function JournalPage() {
  const { t } = useI18n()
  return <EmptyPage page="journal" crumbs={[{ label: "kelvoria", to: "/" }, { label: t("nav.journal") }]} />
}
