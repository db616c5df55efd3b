import type { ReactNode } from "react"
import { Navigate, type RouteObject } from "react-router"
import { HiddenPage } from "../items/hidden/HiddenPage"
import { TrashPage } from "../items/hidden/TrashPage"
import { ItemPage } from "../items/item/ItemPage"
import { JournalPage } from "../items/journal/JournalPage"
import { SearchPage } from "../items/search/SearchPage"
import { HomePage } from "../items/home/HomePage"
import { SectionPage } from "../items/home/SectionPage"
import { TagPage } from "../items/tags/TagPage"
import { AdminPage } from "../people/profile/AdminPage"
import { ProfilePage } from "../people/profile/ProfilePage"
import { SettingsPage } from "../people/profile/SettingsPage"
import { OfferPreviewPage } from "../people/sharing/OfferPreviewPage"
import { UserPage } from "../people/users/UserPage"
import { UsersPage } from "../people/users/UsersPage"
import { AppLayout } from "./AppLayout"
import { ErrorScreen } from "./ErrorScreen"
import { SECTION_ENTRIES } from "./navEntries"

/** The pages inside the layout. Unknown and retired addresses are replaced, never stacked. */
export function pageRoutes(): RouteObject[] {
  return [
    { index: true, element: <HomePage /> },
    ...SECTION_ENTRIES.map((e) => ({ path: e.route, element: <SectionPage key={e.type} type={e.type!} /> })),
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

export function appRoutes(layout: ReactNode = <AppLayout />): RouteObject[] {
  return [{ path: "/", element: layout, errorElement: <ErrorScreen />, children: pageRoutes() }]
}
