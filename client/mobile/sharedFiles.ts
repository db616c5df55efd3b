// Files shared into the mobile app, waiting for the dialog that offers them
// as new file items. One list for the whole client.

type Listener = (files: File[]) => void

let pending: File[] = []
const listeners = new Set<Listener>()

/** Replaces the waiting files and tells every listener. */
export function setSharedFiles(files: File[]): void {
  pending = [...files]
  for (const l of [...listeners]) l(pending)
}

/** Hands over the waiting files and empties the list. */
export function takeSharedFiles(): File[] {
  const files = pending
  pending = []
  return files
}

export function hasSharedFiles(): boolean {
  return pending.length > 0
}

/** Calls listener whenever files arrive; returns the function that stops it. */
export function onSharedFiles(listener: Listener): () => void {
  listeners.add(listener)
  return () => {
    listeners.delete(listener)
  }
}

export const OFFER_MAX_FILES = 20
export const OFFER_MAX_BYTES = 50 * 1024 * 1024

export interface Admitted {
  files: File[]
  /** Names of the files over the size limit, which were left out. */
  tooLarge: string[]
  /** Some files were left out because the list was full. */
  tooMany: boolean
}

/** Adds incoming files to a list: oversized ones are named and left out, and the list stops at 20. */
export function admitFiles(current: readonly File[], incoming: readonly File[]): Admitted {
  const files = [...current]
  const tooLarge: string[] = []
  let tooMany = false
  for (const f of incoming) {
    if (f.size > OFFER_MAX_BYTES) tooLarge.push(f.name)
    else if (files.length >= OFFER_MAX_FILES) tooMany = true
    else files.push(f)
  }
  return { files, tooLarge, tooMany }
}
