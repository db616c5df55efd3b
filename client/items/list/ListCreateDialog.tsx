// The lists section's "New list": a name and the first entries, made in one go.
import AddOutlined from "@mui/icons-material/AddOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Checkbox from "@mui/material/Checkbox"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import IconButton from "@mui/material/IconButton"
import InputBase from "@mui/material/InputBase"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react"
import { useNavigate } from "react-router"
import { userErrorText } from "../../components/errorText"
import { PriorityToggle } from "../../components/PriorityToggle"
import type { ListRow } from "../../data/lists"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"
import { invalidateSection, type CreateDialogProps } from "../registry"
import { TypeIcon } from "../registry/TypeIcon"
import { NAME_MAX } from "../sections/AddDialog"
import { createListWithRows, ENTRY_MAX, removeAt, insertAfter } from "./newList"
import { emptyRow } from "./listRows"

export default function ListCreateDialog({ open, onClose, title }: CreateDialogProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const navigate = useNavigate()
  const [name, setName] = useState("")
  const [rows, setRows] = useState<ListRow[]>([])
  const [busy, setBusy] = useState(false)
  const [error, setError] = useState<string | null>(null)
  // The entry to put the caret in after the next render, and whether at its end.
  const [caret, setCaret] = useState<{ id: string } | null>(null)
  const fields = useRef(new Map<string, HTMLInputElement>())
  const made = useRef<{ id: string | null }>({ id: null })
  const trimmed = name.trim()

  useLayoutEffect(() => {
    if (!caret) return
    const el = fields.current.get(caret.id)
    if (el) {
      el.focus()
      el.setSelectionRange(el.value.length, el.value.length)
    }
    setCaret(null)
  }, [caret])

  const change = (id: string, patch: Partial<ListRow>) =>
    setRows((rs) => rs.map((r) => (r.id === id ? { ...r, ...patch } : r)))
  const append = () => {
    const row = emptyRow()
    setRows((rs) => [...rs, row])
    setCaret({ id: row.id })
  }
  const entryKey = (e: KeyboardEvent<HTMLInputElement>, index: number) => {
    const row = rows[index]
    if (e.key === "Enter") {
      e.preventDefault()
      if (row.text.trim() === "") return
      const next = emptyRow()
      setRows((rs) => insertAfter(rs, index, next))
      setCaret({ id: next.id })
    } else if (e.key === "Backspace" && row.text === "") {
      e.preventDefault()
      const near = rows[index - 1] ?? rows[index + 1]
      setRows((rs) => removeAt(rs, index))
      if (near) setCaret({ id: near.id })
    }
  }

  const close = () => {
    setName("")
    setRows([])
    setError(null)
    made.current = { id: null }
    onClose()
  }
  const create = async () => {
    if (busy || trimmed === "") return
    setBusy(true)
    setError(null)
    try {
      const id = await createListWithRows(trimmed || t("sec.lists.defaultTitle"), rows, made.current)
      await invalidateSection(client, "list")
      close()
      void navigate(`/item/${id}`)
    } catch (e) {
      setError(userErrorText(e))
    } finally {
      setBusy(false)
    }
  }

  return (
    <AppDialog open={open} onClose={close} maxWidth="xs" fullWidth>
      <DialogTitle sx={{ display: "flex", alignItems: "center", gap: 1 }}>
        <TypeIcon type="list" fontSize="small" />
        {title}
      </DialogTitle>
      <DialogContent>
        <Box sx={{ pt: 1 }} data-testid="list-create">
          <TextField
            autoFocus
            fullWidth
            size="small"
            label={t("sec.lists.nameLabel")}
            value={name}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault()
                append()
              }
            }}
            slotProps={{ htmlInput: { maxLength: NAME_MAX } }}
          />
          <Box sx={{ mt: 1 }}>
            {rows.map((row, i) => (
              <Box key={row.id} sx={{ display: "flex", alignItems: "center", gap: 0.5 }} data-entry>
                <Checkbox
                  size="small"
                  checked={row.done}
                  onChange={(e) => change(row.id, { done: e.target.checked })}
                  slotProps={{ input: { "aria-label": t("ed.list.entryLabel", { n: i + 1 }) } }}
                />
                <PriorityToggle value={row.priority} onChange={(p) => change(row.id, { priority: p })} />
                <InputBase
                  fullWidth
                  value={row.text}
                  placeholder={t("ed.list.itemPlaceholder")}
                  inputRef={(el: HTMLInputElement | null) => {
                    if (el) fields.current.set(row.id, el)
                    else fields.current.delete(row.id)
                  }}
                  inputProps={{ maxLength: ENTRY_MAX }}
                  onChange={(e) => change(row.id, { text: e.target.value })}
                  onKeyDown={(e) => entryKey(e as KeyboardEvent<HTMLInputElement>, i)}
                  sx={{
                    flex: 1,
                    textDecoration: row.done ? "line-through" : "none",
                    color: row.done ? "text.disabled" : "text.primary",
                  }}
                />
                <IconButton
                  size="small"
                  aria-label={t("common.delete")}
                  onClick={() => setRows((rs) => removeAt(rs, i))}
                >
                  <CloseOutlined fontSize="small" />
                </IconButton>
              </Box>
            ))}
          </Box>
          <Button size="small" startIcon={<AddOutlined />} onClick={append} sx={{ mt: 0.5 }}>
            {t("ed.list.addItem")}
          </Button>
          {error && (
            <Typography color="error" variant="body2" data-testid="list-create-error" sx={{ mt: 1 }}>
              {error}
            </Typography>
          )}
        </Box>
      </DialogContent>
      <DialogActions>
        <Button onClick={close}>{t("common.cancel")}</Button>
        <Button variant="contained" disabled={busy || trimmed === ""} onClick={() => void create()}>
          {t("sec.common.create")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}
