import { EmptyPage } from "../../shell/EmptyPage"

export function HomePage() {
  return <EmptyPage page="home" crumbs={[{ label: "kelvoria" }]} />
}
