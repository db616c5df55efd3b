// A full-page notice drawn without the theme or the rest of the client (they
// may never load): plain markup in the colours the boot page already painted.
import type { ReactNode } from "react"
import type { Mode } from "./startup"

export const PLAIN_COLOURS: Record<Mode, { text: string; muted: string }> = {
  light: { text: "#22272e", muted: "#5b6472" },
  dark: { text: "#ffffff", muted: "#a9b4c2" },
}

export function PlainAlertScreen({ mode, testId, children }: { mode: Mode; testId: string; children: ReactNode }) {
  return (
    <main
      role="alert"
      data-testid={testId}
      style={{
        minHeight: "100vh",
        boxSizing: "border-box",
        padding: 24,
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        fontFamily: "Inter, system-ui, sans-serif",
        color: PLAIN_COLOURS[mode].text,
      }}
    >
      <div style={{ maxWidth: 480, textAlign: "center", lineHeight: 1.5 }}>{children}</div>
    </main>
  )
}
