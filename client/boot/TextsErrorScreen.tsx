// Shown when not even the English texts could be fetched (offline with a
// stale cache), instead of an empty page. With no dictionary to read from,
// its few words are written here, in every interface language.
import type { Mode } from "./startup"

const COLOURS: Record<Mode, { text: string; muted: string }> = {
  light: { text: "#22272e", muted: "#5b6472" },
  dark: { text: "#ffffff", muted: "#a9b4c2" },
}

const LINES = [
  ["en", "The interface texts could not be loaded. Check the connection and reload the page."],
  ["ru", "Не удалось загрузить тексты интерфейса. Проверьте подключение и обновите страницу."],
  ["es", "No se pudieron cargar los textos de la interfaz. Compruebe la conexión y recargue la página."],
] as const

export function TextsErrorScreen({ mode, reload }: { mode: Mode; reload: () => void }) {
  const colours = COLOURS[mode]
  return (
    <main
      role="alert"
      data-testid="texts-error"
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
        {LINES.map(([lang, line], i) => (
          <p key={lang} lang={lang} style={{ margin: "0 0 8px", color: i === 0 ? colours.text : colours.muted }}>
            {line}
          </p>
        ))}
        <button type="button" onClick={reload} style={{ marginTop: 8, font: "inherit", padding: "6px 16px" }}>
          ↻
        </button>
      </div>
    </main>
  )
}
