import { useEffect, useState } from "react"
import { createBrowserRouter, RouterProvider } from "react-router"
import { appRoutes } from "./routes"

type Router = ReturnType<typeof createBrowserRouter>

/** The routed application. Each appearance gets its own router, taken down with it. */
export function AppShell() {
  const [router, setRouter] = useState<Router | null>(null)
  useEffect(() => {
    const r = createBrowserRouter(appRoutes())
    setRouter(r)
    return () => r.dispose()
  }, [])
  return router ? <RouterProvider router={router} /> : null
}
