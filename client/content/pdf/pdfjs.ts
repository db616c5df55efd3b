// The PDF renderer, loaded with the viewers only. Its worker script is one of
// the build's own assets, so documents are parsed off the page's thread with
// nothing fetched from elsewhere (the desktop host serves it from its table).
import { getDocument, GlobalWorkerOptions, type PDFDocumentProxy } from "pdfjs-dist"
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url"

GlobalWorkerOptions.workerSrc = workerUrl

export type PdfDocument = PDFDocumentProxy

export interface PdfLoad {
  promise: Promise<PdfDocument>
  /** Stops the load, or frees a loaded document. */
  destroy: () => void
}

export function openPdf(url: string): PdfLoad {
  // Pages are drawn to canvases only: no text or annotation layers, no fonts
  // or scripts from elsewhere.
  const task = getDocument({ url, isEvalSupported: false, enableXfa: false })
  return { promise: task.promise, destroy: () => void task.destroy() }
}
