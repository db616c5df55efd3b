// The desktop host recolours the window behind the page (under the
// transparent title bar) through its one command.

interface ShellBridge {
  invoke: (command: string, args: Record<string, unknown>) => unknown
}

function shellBridge(): ShellBridge | undefined {
  if (typeof window === "undefined") return undefined
  return (window as unknown as { __SHELL_INTERNALS__?: ShellBridge }).__SHELL_INTERNALS__ ?? undefined
}

export function isDesktopHost(): boolean {
  return shellBridge() !== undefined
}

/** "#rrggbb" or "rrggbb" (either case, surrounding blanks allowed) -> channels; else null. */
export function parseHexColour(colour: unknown): { r: number; g: number; b: number } | null {
  if (typeof colour !== "string") return null
  const m = /^#?([0-9a-fA-F]{6})$/.exec(colour.trim())
  if (!m) return null
  const n = parseInt(m[1], 16)
  return { r: (n >> 16) & 0xff, g: (n >> 8) & 0xff, b: n & 0xff }
}

/** Sends `set_window_bg`; outside the desktop host, or for a colour it can't read, nothing is sent. */
export function setHostBackground(colour: string): void {
  const bridge = shellBridge()
  if (!bridge || typeof bridge.invoke !== "function") return
  const rgb = parseHexColour(colour)
  if (!rgb) return
  try {
    const result = bridge.invoke("set_window_bg", rgb)
    if (result && typeof (result as Promise<unknown>).then === "function") {
      ;(result as Promise<unknown>).then(
        () => undefined,
        () => undefined,
      )
    }
  } catch {
    // the window colour is cosmetic; a failing bridge must not break the page
  }
}
