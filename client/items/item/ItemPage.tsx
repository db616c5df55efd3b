import { EmptyPage } from "../../shell/EmptyPage"

export function ItemPage() {
  return <EmptyPage page="item" crumbs={[{ label: "kelvoria", to: "/" }]} />
}
