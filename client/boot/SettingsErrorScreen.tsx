// Shown instead of the application when the build lacks a setting it needs.
// It runs without the theme and the rest of the client (they never load),
// so it is plain markup in the colours the boot page already painted.
import { t } from "../i18n"
import type { Mode } from "./startup"

const COLOURS: Record<Mode, { text: string; muted: string }> = {
  light: { text: "#22272e", muted: "#5b6472" },
  dark: { text: "#ffffff", muted: "#a9b4c2" },
}

export function SettingsErrorScreen({ names, mode }: { names: readonly string[]; mode: Mode }) {
  const colours = COLOURS[mode]
  return (
    <main
      role="alert"
      data-testid="settings-error"
      style={{
        minHeight: "100vh",
        boxSizing: "border-box",
        padding: 24,
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        fontFamily: "Inter, system-ui, sans-serif",
        color: colours.text,
      }}
    >
      <div style={{ maxWidth: 480, textAlign: "center", lineHeight: 1.5 }}>
        <h1 style={{ fontSize: "1.25rem", fontWeight: 650, margin: "0 0 12px" }}>{t("pg.startup.title")}</h1>
        <p style={{ margin: "0 0 8px" }}>{t("pg.startup.missingSetting", { name: names.join(", ") })}</p>
        <p style={{ margin: 0, color: colours.muted }}>{t("pg.startup.rebuild")}</p>
      </div>
    </main>
  )
}
