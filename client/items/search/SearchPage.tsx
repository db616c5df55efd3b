import { EmptyPage } from "../../shell/EmptyPage"

export function SearchPage() {
  return <EmptyPage page="search" crumbs={[{ label: "kelvoria", to: "/" }]} />
}
