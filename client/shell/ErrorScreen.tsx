import { isRouteErrorResponse, useRouteError } from "react-router"

function describe(error: unknown): { message: string; stack?: string } {
  if (isRouteErrorResponse(error)) return { message: `${error.status} ${error.statusText}` }
  if (error instanceof Error) return { message: error.message, stack: error.stack }
  return { message: String(error) }
}

/** What replaces the routed area when a page throws while rendering. */
export function ErrorScreen() {
  const { message, stack } = describe(useRouteError())
  return (
    <div style={{ padding: 16 }} data-testid="error-screen">
      <h2>Unexpected Application Error!</h2>
      <h3 style={{ fontStyle: "italic" }}>{message}</h3>
      {stack && <pre style={{ padding: "0.5rem", background: "rgba(200,200,200,0.5)", overflow: "auto" }}>{stack}</pre>}
    </div>
  )
}
