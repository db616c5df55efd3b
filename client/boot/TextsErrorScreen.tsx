// Shown when not even the English texts could be fetched (offline with a
// stale cache), instead of an empty page. With no dictionary to read from,
// its few words are written here, in every interface language.
import { PLAIN_COLOURS, PlainAlertScreen } from "./PlainAlertScreen"
import type { Mode } from "./startup"

const LINES = [
  ["en", "The interface texts could not be loaded. Check the connection and reload the page."],
  ["ru", "Не удалось загрузить тексты интерфейса. Проверьте подключение и обновите страницу."],
  ["es", "No se pudieron cargar los textos de la interfaz. Compruebe la conexión y recargue la página."],
] as const

export function TextsErrorScreen({ mode, reload }: { mode: Mode; reload: () => void }) {
  const colours = PLAIN_COLOURS[mode]
  return (
    <PlainAlertScreen mode={mode} testId="texts-error">
      {LINES.map(([lang, line], i) => (
        <p key={lang} lang={lang} style={{ margin: "0 0 8px", color: i === 0 ? colours.text : colours.muted }}>
          {line}
        </p>
      ))}
      <button type="button" onClick={reload} style={{ marginTop: 8, font: "inherit", padding: "6px 16px" }}>
        ↻
      </button>
    </PlainAlertScreen>
  )
}
