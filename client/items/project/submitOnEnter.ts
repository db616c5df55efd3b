import type { KeyboardEvent } from "react"

/**
 * Enter in a dialog's name field sends the dialog's form. Browsers submit on
 * Enter by themselves only while the form has a single field, and these
 * dialogs have more (dates, a kind).
 */
export function submitOnEnter(e: KeyboardEvent<HTMLElement>): void {
  if (e.key !== "Enter" || e.nativeEvent.isComposing) return
  e.preventDefault()
  ;(e.target as HTMLInputElement).form?.requestSubmit()
}
