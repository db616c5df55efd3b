// Stand-ins for the pages, so shell tests see only the shell: each marks
// itself with data-page and sets the crumbs a page would.
import type { SectionType } from "../data/itemTypes"
import { EmptyPage } from "./EmptyPage"

const stub = (page: string) =>
  function StubPage() {
    return (
      <EmptyPage
        page={page}
        crumbs={page === "home" ? [{ label: "kelvoria" }] : [{ label: "kelvoria", to: "/" }, { label: page }]}
      />
    )
  }

export const pageStubs = {
  HomePage: stub("home"),
  SectionPage: ({ type }: { type: SectionType }) => (
    <EmptyPage page={`section:${type}`} crumbs={[{ label: "kelvoria", to: "/" }]} />
  ),
  ItemPage: stub("item"),
  TagPage: stub("tag"),
  UserPage: stub("user"),
  OfferPreviewPage: stub("preview"),
  JournalPage: stub("journal"),
  HiddenPage: stub("hidden"),
  TrashPage: stub("trash"),
  SearchPage: stub("search"),
  UsersPage: stub("users"),
  AdminPage: stub("admin"),
  ProfilePage: stub("profile"),
  SettingsPage: stub("settings"),
}
