// The save chain of an editor on screen: failed writes are told in a toast.
import { useCallback, useEffect, useRef, useState } from "react"
import { createSaveChain, type VersionedWrite } from "../data/saveChain"
import { t } from "../i18n"
import { isStaleVersion, userErrorText } from "./errorText"
import { useToast } from "./ToastHost"

/** The text of the toast shown for a failed versioned write. */
export function saveFailureText(e: unknown): string {
  return isStaleVersion(e) ? t("misc.err.staleVersion") : t("misc.saveFailed", { err: userErrorText(e) })
}

/**
 * The save chain of one editor, started from the version the screen read.
 * Returns the function that queues a write.
 */
export function useSaveChain(version: number): (write: VersionedWrite) => Promise<number> {
  const toast = useToast()
  const toastRef = useRef(toast)
  useEffect(() => {
    toastRef.current = toast
  }, [toast])
  const [chain] = useState(() => createSaveChain(version, (e) => toastRef.current(saveFailureText(e), "error")))
  useEffect(() => {
    chain.offerVersion(version)
  }, [chain, version])
  return useCallback((write: VersionedWrite) => chain.enqueue(write), [chain])
}
