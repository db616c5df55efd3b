import { useEffect, useState } from "react"
import { createBrowserRouter, RouterProvider } from "react-router"
import { appRoutes } from "./routes"

type Router = ReturnType<typeof createBrowserRouter>

const disposed = new WeakSet<Router>()

const makeRouter = () => createBrowserRouter(appRoutes())

/** The routed application. Each appearance gets its own router, taken down with it. */
export function AppShell() {
  const [router, setRouter] = useState(makeRouter)
  useEffect(() => {
    // A development double mount takes the first router down; start a fresh one.
    if (disposed.has(router)) {
      setRouter(makeRouter())
      return
    }
    return () => {
      disposed.add(router)
      router.dispose()
    }
  }, [router])
  return <RouterProvider router={router} />
}
