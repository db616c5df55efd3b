// Picks an existing item to link to the host: the section itself in picker
// mode, with the host and what is already linked greyed out.
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import { useState, type ReactNode } from "react"
import { userErrorText } from "../../components/errorText"
import { typeName } from "../registry/typeNames"
import { TypeIcon } from "../registry/TypeIcon"
import { useToast } from "../../components/ToastHost"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"
import type { LinkHost, LinkPanel, PickerProps } from "./linkRules"

const MARK = "\u0000"

/** A text with {{target}} drawn as the host's type icon and name. */
function withTarget(text: string, host: LinkHost): ReactNode {
  const [before, after = ""] = text.split(MARK)
  const label = host.name && host.name.trim() !== "" ? host.name : typeName(host.type)
  return (
    <>
      {before}
      <Box
        component="span"
        data-target
        sx={{ display: "inline-flex", alignItems: "center", gap: 0.5, verticalAlign: "bottom" }}
      >
        <TypeIcon type={host.type} fontSize="small" />
        {label}
      </Box>
      {after}
    </>
  )
}

export interface AddToDialogProps {
  panel: LinkPanel
  host: LinkHost
  /** Dictionary key of the title, with {{target}}. */
  titleKey: string
  /** Ids shown as already added. */
  exclude: ReadonlySet<string>
  /** The panel's section in picker mode. */
  picker: (p: PickerProps) => ReactNode
  /** Links the picked item; the dialog closes when it succeeds. */
  attach: (id: string, type: string) => Promise<void>
  onClose: () => void
}

export function AddToDialog({ panel, host, titleKey, exclude, picker, attach, onClose }: AddToDialogProps) {
  const { t } = useI18n()
  const toast = useToast()
  const [busy, setBusy] = useState(false)
  const untitledFiles = panel === "file" && !(host.name && host.name.trim() !== "")

  const pick = async (id: string, type: string) => {
    if (busy || exclude.has(id)) return
    setBusy(true)
    try {
      await attach(id, type)
      onClose()
    } catch (e) {
      toast(userErrorText(e))
    } finally {
      setBusy(false)
    }
  }

  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth data-testid="add-to-dialog">
      <DialogTitle sx={{ overflowWrap: "anywhere" }}>
        {untitledFiles ? t("common.add") : withTarget(t(titleKey, { target: MARK }), host)}
      </DialogTitle>
      <DialogContent dividers sx={{ p: 1 }}>
        {picker({ pick: (id, type) => void pick(id, type), exclude })}
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("sec.common.close")}</Button>
      </DialogActions>
    </AppDialog>
  )
}
