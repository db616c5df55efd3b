// The way a stored body becomes the editor's content, and back.
import { Editor } from "@tiptap/core"
import { linkifyHtml } from "../../components/linkify"
import { noteExtensions } from "./extensions"
import { sanitizeNoteHtml } from "./sanitize"

/** What the editor is given for a stored body: safe, with bare addresses linked. */
export function bodyForEditor(stored: string | null): string {
  return linkifyHtml(sanitizeNoteHtml(stored ?? ""))
}

/** The body the editor writes for a stored one, without a view (tests and tools). */
export function roundTrip(stored: string): string {
  const editor = new Editor({ extensions: noteExtensions(), content: bodyForEditor(stored) })
  try {
    return editor.getHTML()
  } finally {
    editor.destroy()
  }
}
