// Files shared into the app from other apps, offered as new file items on the
// files page: each with its name to edit, added one after another.
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import Stack from "@mui/material/Stack"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { useEffect, useRef, useState } from "react"
import { useLocation } from "react-router"
import { uploadFile } from "../data/fileUpload"
import { invalidateKeys } from "../data/queryKeys"
import { formatFileSize, useI18n } from "../i18n"
import { AddDialog, NAME_MAX } from "../items/sections/AddDialog"
import { admitFiles, OFFER_MAX_FILES, onSharedFiles, takeSharedFiles } from "./sharedFiles"

interface Entry {
  key: number
  file: File
  name: string
}

export function SharedFilesOffer() {
  const { t } = useI18n()
  const { pathname } = useLocation()
  const client = useQueryClient()
  const [entries, setEntries] = useState<Entry[] | null>(null)
  const [tooLarge, setTooLarge] = useState<string[]>([])
  const [tooMany, setTooMany] = useState(false)
  const nextKey = useRef(1)
  const entriesRef = useRef(entries)
  entriesRef.current = entries
  const onFilesPage = pathname === "/files"

  // On the files page the waiting files are taken over, and later shares join the open dialog.
  useEffect(() => {
    if (!onFilesPage) return
    const take = () => {
      const incoming = takeSharedFiles()
      if (incoming.length === 0) return
      const prev = entriesRef.current
      const current = prev ?? []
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
      setTooLarge((names) => (prev ? [...names, ...admitted.tooLarge] : admitted.tooLarge))
      setTooMany((was) => (prev ? was || admitted.tooMany : admitted.tooMany))
    }
    take()
    return onSharedFiles(take)
  }, [onFilesPage])

  const open = entries !== null && onFilesPage
  const list = entries ?? []
  const close = () => {
    setEntries(null)
    setTooLarge([])
    setTooMany(false)
  }

  const submit = async () => {
    try {
      for (const entry of list) {
        await uploadFile(entry.file, entry.name.trim() || entry.file.name)
        // A failure further on keeps only the files still to add, so a retry makes no duplicates.
        setEntries((prev) => prev?.filter((e) => e.key !== entry.key) ?? null)
      }
    } finally {
      void invalidateKeys(client, "fileTree")
      void invalidateKeys(client, "fileTreeForHost")
      void invalidateKeys(client, "hostCounts")
    }
  }

  const title = list.length > 1 ? t("ui.file.newFilesN", { count: list.length }) : t("ui.file.newFile")
  return (
    <AddDialog open={open} onClose={close} title={title} type="file" canSubmit={list.length > 0} submit={submit}>
      <Stack spacing={1.5} data-testid="shared-files">
        {list.map((entry) => (
          <Box key={entry.key} sx={{ display: "flex", alignItems: "flex-start", gap: 0.5 }}>
            <TextField
              fullWidth
              size="small"
              label={t("ui.file.name")}
              value={entry.name}
              helperText={formatFileSize(entry.file.size)}
              onChange={(e) =>
                setEntries(
                  (prev) => prev?.map((x) => (x.key === entry.key ? { ...x, name: e.target.value } : x)) ?? null,
                )
              }
              slotProps={{ htmlInput: { maxLength: NAME_MAX } }}
            />
            <IconButton
              aria-label={t("common.remove")}
              onClick={() => setEntries((prev) => prev?.filter((x) => x.key !== entry.key) ?? null)}
            >
              <CloseOutlined fontSize="small" />
            </IconButton>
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
