import { EmptyPage } from "../../shell/EmptyPage"

export function TagPage() {
  return <EmptyPage page="tag" crumbs={[{ label: "kelvoria", to: "/" }]} />
}
