// "New file": files dropped or chosen, each with a name to edit, uploaded one
// after another with their progress; Cancel stops the running upload and
// leaves nothing of it behind. Files shared in from other apps fill it too.
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import PhotoCameraOutlined from "@mui/icons-material/PhotoCameraOutlined"
import UploadOutlined from "@mui/icons-material/UploadOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import IconButton from "@mui/material/IconButton"
import LinearProgress from "@mui/material/LinearProgress"
import Stack from "@mui/material/Stack"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { useEffect, useRef, useState } from "react"
import { useToast } from "../../components/ToastHost"
import { isCancelled, uploadFile } from "../../data/fileUpload"
import { formatFileSize, useI18n } from "../../i18n"
import type { CreateDialogProps } from "../../items/registry/itemType"
import { AddDialog, NAME_MAX } from "../../items/sections/AddDialog"
import { admitFiles, OFFER_MAX_FILES, onSharedFiles, takeSharedFiles } from "../../mobile/sharedFiles"
import { invalidateFileTrees } from "./fileQueries"

interface Entry {
  key: number
  file: File
  name: string
}

export interface FileCreateProps extends CreateDialogProps {
  /** A picker gets the new files as its choice. */
  pick?: (id: string, type: string) => void
  /** Takes the files shared into the app as it opens, and those that arrive while it is open. */
  takeShared?: boolean
}

export default function FileCreateDialog({ open, onClose, type, pick, takeShared = false }: FileCreateProps) {
  const { t } = useI18n()
  const toast = useToast()
  const client = useQueryClient()
  const [entries, setEntries] = useState<Entry[]>([])
  const [tooLarge, setTooLarge] = useState<string[]>([])
  const [tooMany, setTooMany] = useState(false)
  const [over, setOver] = useState(false)
  const [running, setRunning] = useState<{ key: number; percent: number } | null>(null)
  const nextKey = useRef(1)
  const stop = useRef<AbortController | null>(null)
  const anyFile = useRef<HTMLInputElement>(null)
  const photo = useRef<HTMLInputElement>(null)

  const entriesRef = useRef(entries)
  entriesRef.current = entries
  useEffect(() => {
    if (!open) return
    entriesRef.current = []
    setEntries([])
    setTooLarge([])
    setTooMany(false)
    if (!takeShared) return
    const take = () => {
      const incoming = takeSharedFiles()
      if (incoming.length > 0) offer(incoming)
    }
    take()
    return onSharedFiles(take)
  }, [open, takeShared])
  // Leaving the page mid-upload cancels it too.
  useEffect(() => () => stop.current?.abort(), [])

  function offer(incoming: File[]) {
    const current = entriesRef.current
    const admitted = admitFiles(
      current.map((e) => e.file),
      incoming,
    )
    const added = admitted.files
      .slice(current.length)
      .map((file) => ({ key: nextKey.current++, file, name: file.name }))
    const next = [...current, ...added]
    entriesRef.current = next
    setEntries(next)
    setTooLarge(admitted.tooLarge)
    setTooMany(admitted.tooMany)
  }

  const close = () => {
    if (stop.current) {
      stop.current.abort()
      toast(t("ui.file.cancelled"), "info")
    }
    onClose()
  }

  const submit = async () => {
    const made: string[] = []
    try {
      for (const entry of entries) {
        const controller = new AbortController()
        stop.current = controller
        setRunning({ key: entry.key, percent: 0 })
        const { id } = await uploadFile(
          entry.file,
          entry.name.trim() || entry.file.name,
          (sent, total) => setRunning({ key: entry.key, percent: total > 0 ? (sent / total) * 100 : 100 }),
          { signal: controller.signal },
        )
        // A failure further on keeps only the files still to add, so a retry makes no duplicates.
        setEntries((prev) => prev.filter((e) => e.key !== entry.key))
        made.push(id)
      }
    } catch (e) {
      if (!isCancelled(e)) throw e
    } finally {
      stop.current = null
      setRunning(null)
      void invalidateFileTrees(client)
      // Handed over once all are in: a picker that closes on its first choice stops no upload halfway.
      for (const id of made) pick?.(id, "file")
    }
  }

  const title = entries.length > 1 ? t("ui.file.newFilesN", { count: entries.length }) : t("ui.file.newFile")
  const chosen = (e: React.ChangeEvent<HTMLInputElement>) => {
    offer([...(e.target.files ?? [])])
    e.target.value = ""
  }
  return (
    <AddDialog open={open} onClose={close} title={title} type={type} canSubmit={entries.length > 0} submit={submit}>
      <Stack spacing={1.5}>
        <Box
          data-testid="file-drop"
          role="button"
          tabIndex={0}
          onClick={() => anyFile.current?.click()}
          onKeyDown={(e) => {
            if (e.key === "Enter" || e.key === " ") anyFile.current?.click()
          }}
          onDragOver={(e) => {
            e.preventDefault()
            setOver(true)
          }}
          onDragLeave={() => setOver(false)}
          onDrop={(e) => {
            e.preventDefault()
            setOver(false)
            offer([...e.dataTransfer.files])
          }}
          sx={{
            border: 2,
            borderStyle: "dashed",
            borderColor: over ? "primary.main" : "divider",
            bgcolor: over ? "action.hover" : undefined,
            borderRadius: 1,
            p: 2,
            display: "flex",
            flexDirection: "column",
            alignItems: "center",
            gap: 1,
            cursor: "pointer",
            textAlign: "center",
          }}
        >
          <UploadOutlined color="action" />
          <Typography variant="body2">{t("ui.file.dropHere")}</Typography>
          <Button
            size="small"
            variant="outlined"
            startIcon={<PhotoCameraOutlined />}
            onClick={(e) => {
              e.stopPropagation()
              photo.current?.click()
            }}
          >
            {t("ui.file.photo")}
          </Button>
          <input ref={anyFile} type="file" multiple hidden data-testid="file-input" onChange={chosen} />
          <input ref={photo} type="file" accept="image/*" multiple hidden onChange={chosen} />
        </Box>
        {entries.map((entry) => (
          <Box key={entry.key}>
            <Box sx={{ display: "flex", alignItems: "flex-start", gap: 0.5 }}>
              <TextField
                fullWidth
                size="small"
                label={t("ui.file.name")}
                value={entry.name}
                helperText={formatFileSize(entry.file.size)}
                disabled={running !== null}
                onChange={(e) =>
                  setEntries((prev) => prev.map((x) => (x.key === entry.key ? { ...x, name: e.target.value } : x)))
                }
                slotProps={{ htmlInput: { maxLength: NAME_MAX } }}
              />
              <IconButton
                aria-label={t("common.remove")}
                disabled={running !== null}
                onClick={() => setEntries((prev) => prev.filter((x) => x.key !== entry.key))}
              >
                <CloseOutlined fontSize="small" />
              </IconButton>
            </Box>
            {running?.key === entry.key && (
              <LinearProgress
                variant="determinate"
                value={running.percent}
                data-testid="upload-progress"
                aria-valuenow={Math.round(running.percent)}
              />
            )}
          </Box>
        ))}
        {tooMany && (
          <Typography variant="caption" color="warning.main">
            {t("ui.file.tooMany", { max: OFFER_MAX_FILES })}
          </Typography>
        )}
        {tooLarge.length > 0 && (
          <Typography variant="caption" color="error">
            {t("ui.file.someTooLarge", { names: tooLarge.join(", ") })}
          </Typography>
        )}
      </Stack>
    </AddDialog>
  )
}
