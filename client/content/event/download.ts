// Hands a text to the browser as a file to save.
export function saveTextFile(name: string, text: string, type = "text/calendar"): void {
  const url = URL.createObjectURL(new Blob([text], { type: `${type};charset=utf-8` }))
  const a = document.createElement("a")
  a.href = url
  a.download = name
  document.body.appendChild(a)
  a.click()
  a.remove()
  setTimeout(() => URL.revokeObjectURL(url), 1000)
}

/** A file name from a title: letters, digits and dashes. */
export function fileNameOf(title: string | null | undefined, fallback: string): string {
  const base = (title ?? "")
    .trim()
    .replace(/[^\p{L}\p{N}]+/gu, "-")
    .replace(/^-|-$/g, "")
  return `${base || fallback}.ics`
}
