import { useI18n } from "../../i18n"
import { EmptyPage } from "../../shell/EmptyPage"

export function TrashPage() {
  const { t } = useI18n()
  return <EmptyPage page="trash" crumbs={[{ label: "kelvoria", to: "/" }, { label: t("nav.trash") }]} />
}
