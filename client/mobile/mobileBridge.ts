// Our typed view of the mobile wrapper's plug-ins, reached through the bridge
// object the wrapper puts on the window. Only modules loaded inside the
// wrapper import this. A plug-in that is missing, throws or rejects is the
// caller's to ignore: `call` rejects, `attempt` resolves to undefined.

type PluginObject = Record<string, unknown>

interface Handle {
  remove?: () => unknown
}

function plugin(name: string): PluginObject | undefined {
  try {
    const plugins = (window as unknown as { Capacitor?: { Plugins?: Record<string, PluginObject | undefined> } })
      .Capacitor?.Plugins
    return plugins?.[name]
  } catch {
    return undefined
  }
}

/** Calls plug-in `name`'s `method` with the options object; rejects when it is missing or fails. */
export async function call<T = unknown>(name: string, method: string, options?: object): Promise<T> {
  const target = plugin(name)
  const fn = target?.[method]
  if (typeof fn !== "function") throw new Error(`no ${name}.${method} in this host`)
  return (await (fn as (o?: object) => unknown).call(target, options)) as T
}

/** Like `call`, but a failure is only an absent answer. */
export async function attempt<T = unknown>(name: string, method: string, options?: object): Promise<T | undefined> {
  try {
    return await call<T>(name, method, options)
  } catch {
    return undefined
  }
}

function removeHandle(handle: unknown): void {
  try {
    const remove = (handle as Handle | null)?.remove
    if (typeof remove === "function") {
      const r: unknown = remove.call(handle)
      if (r && typeof (r as Promise<unknown>).catch === "function") (r as Promise<unknown>).catch(() => {})
    }
  } catch {
    // already gone
  }
}

/**
 * Subscribes to a plug-in event; returns the function that unsubscribes. The
 * wrapper may hand the subscription back later (a promise), so an early
 * unsubscribe is carried out once it arrives.
 */
export function listen<E>(name: string, event: string, handler: (data: E) => void): () => void {
  let removed = false
  let handle: unknown = null
  try {
    const target = plugin(name)
    const add = target?.addListener
    if (typeof add !== "function") return () => {}
    const result: unknown = add.call(target, event, (data: E) => {
      if (!removed) handler(data)
    })
    if (result && typeof (result as Promise<unknown>).then === "function") {
      ;(result as Promise<unknown>).then(
        (h) => {
          if (removed) removeHandle(h)
          else handle = h
        },
        () => {},
      )
    } else {
      handle = result
    }
  } catch {
    return () => {}
  }
  return () => {
    if (removed) return
    removed = true
    removeHandle(handle)
  }
}

// The operations the client uses, with the shapes the wrapper gives them.

export interface SharedEntry {
  title?: string | null
  type?: string | null
  url?: string | null
}
export interface ReceivedShare extends SharedEntry {
  additionalItems?: SharedEntry[] | null
}

export const plugins = {
  openInAppBrowser: (url: string) => call("Browser", "open", { url }),
  exitApp: () => attempt("App", "exitApp"),
  onBackButton: (handler: (e: { canGoBack?: boolean }) => void) => listen("App", "backButton", handler),
  onResume: (handler: () => void) => listen("App", "resume", handler),
  checkShared: () => call<ReceivedShare | null>("SendIntent", "checkSendIntentReceived"),
  readFile: (path: string) => call<{ data?: unknown }>("Filesystem", "readFile", { path }),
  writeDocument: (path: string, data: string) =>
    call("Filesystem", "writeFile", { path, data, directory: "DOCUMENTS", recursive: true }),
  statusBarStyle: (style: "LIGHT" | "DARK") => attempt("StatusBar", "setStyle", { style }),
  statusBarColour: (color: string) => attempt("StatusBar", "setBackgroundColor", { color }),
  statusBarOverlay: (overlay: boolean) => attempt("StatusBar", "setOverlaysWebView", { overlay }),
  onKeyboard: (event: KeyboardEventName, handler: (e: { keyboardHeight?: number } | undefined) => void) =>
    listen("Keyboard", event, handler),
}

export type KeyboardEventName = "keyboardWillShow" | "keyboardDidShow" | "keyboardWillHide" | "keyboardDidHide"
