// Shown instead of the application when the build lacks a setting it needs.
// It runs without the theme and the rest of the client (they never load).
import { t } from "../i18n"
import { PLAIN_COLOURS, PlainAlertScreen } from "./PlainAlertScreen"
import type { Mode } from "./startup"

export function SettingsErrorScreen({ names, mode }: { names: readonly string[]; mode: Mode }) {
  return (
    <PlainAlertScreen mode={mode} testId="settings-error">
      <h1 style={{ fontSize: "1.25rem", fontWeight: 650, margin: "0 0 12px" }}>{t("pg.startup.title")}</h1>
      <p style={{ margin: "0 0 8px" }}>{t("pg.startup.missingSetting", { name: names.join(", ") })}</p>
      <p style={{ margin: 0, color: PLAIN_COLOURS[mode].muted }}>{t("pg.startup.rebuild")}</p>
    </PlainAlertScreen>
  )
}
