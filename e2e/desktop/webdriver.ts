// A minimal W3C WebDriver client over fetch: just the commands the desktop suite uses.

export interface WindowRect {
  x: number
  y: number
  width: number
  height: number
}

interface WireError {
  error: string
  message: string
}

function isWireError(v: unknown): v is WireError {
  return typeof v === "object" && v !== null && typeof (v as { error?: unknown }).error === "string"
}

export async function command<T>(base: string, method: string, path: string, body?: unknown): Promise<T> {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const payload = (await res.json()) as { value: unknown }
  if (isWireError(payload.value)) {
    throw new Error(`${method} ${path}: ${payload.value.error}: ${payload.value.message}`)
  }
  return payload.value as T
}

export interface Session {
  id: string
  capabilities: Record<string, unknown>
  title(): Promise<string>
  url(): Promise<string>
  execute<T>(script: string, args?: unknown[]): Promise<T>
  /** Runs `script` as an async function body; its return value (awaited) is the result. */
  executeAsync<T>(script: string, args?: unknown[]): Promise<T>
  windowRect(): Promise<WindowRect>
  setWindowRect(rect: Partial<WindowRect>): Promise<WindowRect>
  close(): Promise<void>
}

export async function newSession(base: string, capabilities: Record<string, unknown>): Promise<Session> {
  const created = await command<{ sessionId: string; capabilities: Record<string, unknown> }>(
    base,
    "POST",
    "/session",
    {
      capabilities: { alwaysMatch: capabilities },
    },
  )
  const at = `/session/${created.sessionId}`
  return {
    id: created.sessionId,
    capabilities: created.capabilities,
    title: () => command<string>(base, "GET", `${at}/title`),
    url: () => command<string>(base, "GET", `${at}/url`),
    execute: <T>(script: string, args: unknown[] = []) =>
      command<T>(base, "POST", `${at}/execute/sync`, { script, args }),
    executeAsync: <T>(script: string, args: unknown[] = []) =>
      command<T>(base, "POST", `${at}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
          (async function () { ${script} }).apply(null, Array.prototype.slice.call(arguments, 0, -1))
            .then((value) => done({ ok: true, value }), (e) => done({ ok: false, error: String(e) }));`,
        args,
      }).then((r) => {
        const outcome = r as { ok: boolean; value?: T; error?: string }
        if (!outcome.ok) throw new Error(`script failed: ${outcome.error}`)
        return outcome.value as T
      }),
    windowRect: () => command<WindowRect>(base, "GET", `${at}/window/rect`),
    setWindowRect: (rect) => command<WindowRect>(base, "POST", `${at}/window/rect`, rect),
    // Ending the session ends the program; the driver may answer before or after
    // the window is gone, so its reply is not judged.
    close: () =>
      command<unknown>(base, "DELETE", at).then(
        () => undefined,
        () => undefined,
      ),
  }
}
