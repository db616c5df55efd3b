import { useI18n } from "../../i18n"
import { EmptyPage } from "../../shell/EmptyPage"

export function HiddenPage() {
  const { t } = useI18n()
  return <EmptyPage page="hidden" crumbs={[{ label: "kelvoria", to: "/" }, { label: t("nav.hidden") }]} />
}
