import Dialog, { type DialogProps } from "@mui/material/Dialog"
import { createContext, useContext } from "react"
import { useBackClose } from "./useBackClose"

const InDialog = createContext(false)

/** True inside an AppDialog: section headers there must not stick to the top. */
export function useInDialog(): boolean {
  return useContext(InDialog)
}

export interface AppDialogProps extends Omit<DialogProps, "onClose"> {
  open: boolean
  onClose: () => void
}

/** The modal dialog every dialog of the client uses; "back" closes it. */
export function AppDialog({ open, onClose, children, ...rest }: AppDialogProps) {
  useBackClose(open, onClose)
  return (
    <Dialog open={open} onClose={() => onClose()} {...rest}>
      <InDialog.Provider value={true}>{children}</InDialog.Provider>
    </Dialog>
  )
}
