// Loads the document behind a link; the load stops and the document is freed
// when the link changes or the viewer goes.
import { useEffect, useState } from "react"
import { openPdf, type PdfDocument } from "./pdfjs"

export type PdfState = { doc: PdfDocument | null; failed: boolean }

export function usePdf(url: string | null): PdfState {
  const [state, setState] = useState<PdfState & { url: string | null }>({ doc: null, failed: false, url: null })
  useEffect(() => {
    if (!url) return
    const load = openPdf(url)
    let live = true
    load.promise.then(
      (doc) => live && setState({ doc, failed: false, url }),
      () => live && setState({ doc: null, failed: true, url }),
    )
    return () => {
      live = false
      load.destroy()
    }
  }, [url])
  return state.url === url ? state : { doc: null, failed: false }
}
