// The editor or view at the top of the item page, by type, loaded on first use.
import { Suspense } from "react"
import { itemTypeOf } from "../registry"
import type { ItemEditorProps } from "./editorProps"

/** Whether the type shows anything above the panels (tags and unknown types do not). */
export function hasEditor(type: string): boolean {
  return !!itemTypeOf(type)?.Editor
}

export function ItemEditor(props: ItemEditorProps) {
  const Editor = itemTypeOf(props.type)?.Editor
  if (!Editor) return null
  return (
    <Suspense fallback={null}>
      <Editor {...props} />
    </Suspense>
  )
}
