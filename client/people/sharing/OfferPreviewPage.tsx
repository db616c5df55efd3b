import { EmptyPage } from "../../shell/EmptyPage"

export function OfferPreviewPage() {
  return <EmptyPage page="preview" crumbs={[{ label: "kelvoria", to: "/" }]} />
}
