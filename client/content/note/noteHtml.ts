// The way a stored body becomes the editor's document, and back.
import { Editor, type Content } from "@tiptap/core"
import { DOMParser as DocParser, type Node as DocNode, type Schema } from "@tiptap/pm/model"
import { linkifyTree } from "../../components/linkify"
import { noteExtensions } from "./extensions"
import { flattenDeepTags } from "./safeMarkup"

// Line breaks between blocks, as the editor's own HTML loading drops them.
const LAYOUT_BREAK = /^(\n\s\s|\n)$/

function dropLayoutBreaks(root: Element): void {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT)
  const breaks: Node[] = []
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if (LAYOUT_BREAK.test(n.nodeValue ?? "")) breaks.push(n)
  for (const n of breaks) n.parentNode?.removeChild(n)
}

/**
 * A stored body as a document of the editor's schema, parsed once. The
 * schema's parser is the sanitiser: only its elements and attributes survive,
 * links only with allowed addresses, pictures never as inline data; the tree
 * it reads lives in an inert document that runs no script and loads nothing.
 */
export function noteDoc(schema: Schema, stored: string | null): DocNode {
  const tree = new window.DOMParser().parseFromString(flattenDeepTags(stored ?? ""), "text/html").body
  linkifyTree(tree)
  dropLayoutBreaks(tree)
  return DocParser.fromSchema(schema).parse(tree)
}

/**
 * A parsed document as the editor's starting content. The editor takes a
 * document of its own schema as it is, though its types name only HTML and
 * JSON: passing it through JSON would rebuild every node of a long note.
 */
export function editorContent(doc: DocNode): Content {
  return doc as unknown as Content
}

/** The body the editor writes for a stored one, without a view (tests and tools). */
export function roundTrip(stored: string): string {
  const editor = new Editor({
    extensions: noteExtensions(),
    onBeforeCreate: ({ editor: e }) => {
      e.options.content = editorContent(noteDoc(e.schema, stored))
    },
  })
  try {
    return editor.getHTML()
  } finally {
    editor.destroy()
  }
}
