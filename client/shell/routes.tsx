import { lazy, Suspense, type ReactNode } from "react"
import { Navigate, Outlet, type RouteObject } from "react-router"
import { SectionReadsAhead, sectionTypes } from "../items/registry"
import { AppLayout } from "./AppLayout"
import { ErrorScreen } from "./ErrorScreen"
import { SECTION_ENTRIES } from "./navEntries"

// Every page is a chunk of its own, fetched the first time its address is
// opened, so the start loads only the shell and the page it lands on. To add
// a page: one line here in the same form, and one route below.
const HomePage = lazy(() => import("../items/home/HomePage").then((m) => ({ default: m.HomePage })))
const SectionPage = lazy(() => import("../items/home/SectionPage").then((m) => ({ default: m.SectionPage })))
const ItemPage = lazy(() => import("../items/item/ItemPage").then((m) => ({ default: m.ItemPage })))
const TagPage = lazy(() => import("../items/tags/TagPage").then((m) => ({ default: m.TagPage })))
const UserPage = lazy(() => import("../people/users/UserPage").then((m) => ({ default: m.UserPage })))
const OfferPreviewPage = lazy(() =>
  import("../people/sharing/OfferPreviewPage").then((m) => ({ default: m.OfferPreviewPage })),
)
const JournalPage = lazy(() => import("../items/journal/JournalPage").then((m) => ({ default: m.JournalPage })))
const HiddenPage = lazy(() => import("../items/hidden/HiddenPage").then((m) => ({ default: m.HiddenPage })))
const TrashPage = lazy(() => import("../items/hidden/TrashPage").then((m) => ({ default: m.TrashPage })))
const SearchPage = lazy(() => import("../items/search/SearchPage").then((m) => ({ default: m.SearchPage })))
const UsersPage = lazy(() => import("../people/users/UsersPage").then((m) => ({ default: m.UsersPage })))
const AdminPage = lazy(() => import("../people/profile/AdminPage").then((m) => ({ default: m.AdminPage })))
const ProfilePage = lazy(() => import("../people/profile/ProfilePage").then((m) => ({ default: m.ProfilePage })))
const SettingsPage = lazy(() => import("../people/profile/SettingsPage").then((m) => ({ default: m.SettingsPage })))
const EventsPage = lazy(() => import("../content/event/EventsPage").then((m) => ({ default: m.EventsPage })))

// Sections whose page is their own rather than the common section page.
const OWN_SECTION_PAGES: Record<string, ReactNode> = { event: <EventsPage /> }

/** The pages inside the layout. Unknown and retired addresses are replaced, never stacked. */
export function pageRoutes(): RouteObject[] {
  // The home page and the section pages start their reads while their chunks load.
  const homeTypes = sectionTypes().map((d) => d.code)
  return [
    {
      index: true,
      element: (
        <SectionReadsAhead types={homeTypes}>
          <HomePage />
        </SectionReadsAhead>
      ),
    },
    ...SECTION_ENTRIES.map((e) => ({
      path: e.route,
      element: (
        <SectionReadsAhead key={e.type} types={[e.type!]}>
          {OWN_SECTION_PAGES[e.type!] ?? <SectionPage type={e.type!} />}
        </SectionReadsAhead>
      ),
    })),
    { path: "/item/:id", element: <ItemPage /> },
    { path: "/tag/:id", element: <TagPage /> },
    { path: "/user/:id", element: <UserPage /> },
    { path: "/preview/:id", element: <OfferPreviewPage /> },
    { path: "/journal", element: <JournalPage /> },
    { path: "/hidden", element: <HiddenPage /> },
    { path: "/archive", element: <Navigate to="/hidden" replace /> },
    { path: "/trash", element: <TrashPage /> },
    { path: "/search", element: <SearchPage /> },
    { path: "/users", element: <UsersPage /> },
    { path: "/admin", element: <AdminPage /> },
    { path: "/profile", element: <ProfilePage /> },
    { path: "/settings", element: <SettingsPage /> },
    { path: "*", element: <Navigate to="/" replace /> },
  ]
}

/**
 * While a page's chunk is on its way the layout stays drawn around an empty
 * page area; later navigations keep the previous page until the next is ready.
 */
function PageChunks() {
  return (
    <Suspense fallback={null}>
      <Outlet />
    </Suspense>
  )
}

export function appRoutes(layout: ReactNode = <AppLayout />): RouteObject[] {
  return [
    {
      path: "/",
      element: layout,
      errorElement: <ErrorScreen />,
      children: [{ element: <PageChunks />, children: pageRoutes() }],
    },
  ]
}
