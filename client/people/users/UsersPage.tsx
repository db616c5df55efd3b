import { useI18n } from "../../i18n"
import { EmptyPage } from "../../shell/EmptyPage"

export function UsersPage() {
  const { t } = useI18n()
  return <EmptyPage page="users" crumbs={[{ label: "kelvoria", to: "/" }, { label: t("nav.users") }]} />
}
