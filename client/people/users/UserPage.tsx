import { EmptyPage } from "../../shell/EmptyPage"

export function UserPage() {
  return <EmptyPage page="user" crumbs={[{ label: "kelvoria", to: "/" }]} />
}
