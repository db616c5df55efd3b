// A tag's own page: its colour and name (renamed and recoloured in place),
// how many items of each type carry it, and deleting it from everything.
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import EditOutlined from "@mui/icons-material/EditOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import CircularProgress from "@mui/material/CircularProgress"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import IconButton from "@mui/material/IconButton"
import InputBase from "@mui/material/InputBase"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useRef, useState } from "react"
import { useNavigate, useParams } from "react-router"
import { errorMessage } from "../../components/errorText"
import { queryKey } from "../../data/queryKeys"
import { deleteTag, listTags, renameTag, setTagColor, tagTypeCounts, type Tag } from "../../data/tags"
import { useI18n } from "../../i18n"
import { AppDialog } from "../../shell/AppDialog"
import { afterDialogEntry } from "../../shell/afterDialogEntry"
import { useHeader } from "../../shell/HeaderProvider"
import { ItemPanels } from "../item/ItemPanels"
import { TypeIcon } from "../registry/TypeIcon"
import { TagColours, TagDot } from "./TagColours"

const NAME_MAX = 100

export function TagPage() {
  const { id = "" } = useParams()
  // A fresh page per tag: the edit state does not carry over to another one.
  return <TagView key={id} id={id} />
}

function TagView({ id }: { id: string }) {
  const { t } = useI18n()
  const tags = useQuery({ queryKey: queryKey("tags"), queryFn: listTags })
  const tag = tags.data?.find((x) => x.id === id) ?? null

  useHeader(
    () => ({
      crumbs: [
        { label: "kelvoria", to: "/" },
        { label: t("sections.tag"), to: "/tags" },
        { label: tag ? tag.name : t("pg.tag.tagFallback"), raw: tag !== null },
      ],
    }),
    [t, tag?.name],
  )

  return (
    <Box sx={{ display: "flex", flexDirection: "column", gap: 1.5 }}>
      <Paper variant="outlined" data-testid="tag-header" sx={{ p: 2 }}>
        {tag ? <TagHeader tag={tag} /> : <CircularProgress size={24} />}
      </Paper>
      {tag && <TagCountsCard id={tag.id} />}
      {tag && <ItemPanels host={{ id: tag.id, type: "tag", name: tag.name }} showHidden={false} mentions={[]} />}
    </Box>
  )
}

function TagHeader({ tag }: { tag: Tag }) {
  const { t } = useI18n()
  const client = useQueryClient()
  const [editing, setEditing] = useState(false)
  const [text, setText] = useState(tag.name)
  const [error, setError] = useState<string | null>(null)
  const [deleting, setDeleting] = useState(false)
  // The name last asked for: a second blur before the list reloads must not rename again.
  const asked = useRef(tag.name)

  const write = async (run: () => Promise<void>) => {
    setError(null)
    try {
      await run()
      await client.invalidateQueries({ queryKey: ["tags"] })
    } catch (e) {
      setError(errorMessage(e))
    }
  }
  // Its own name or blanks are no rename at all.
  const rename = () => {
    const name = text.trim()
    if (name === "" || name === tag.name) {
      setText(tag.name)
      return
    }
    if (name === asked.current) return
    asked.current = name
    void write(async () => {
      try {
        await renameTag(tag.name, name)
      } catch (e) {
        asked.current = tag.name
        throw e
      }
    })
  }

  return (
    <Box sx={{ display: "flex", flexDirection: "column", gap: 1 }}>
      <Box sx={{ display: "flex", alignItems: "center", gap: 1 }}>
        <TagDot color={tag.color} size={14} />
        {editing ? (
          <InputBase
            autoFocus
            value={text}
            placeholder={t("pg.tag.tagLabel")}
            onChange={(e) => setText(e.target.value)}
            onBlur={rename}
            onKeyDown={(e) => {
              if (e.key === "Enter") (e.target as HTMLInputElement).blur()
            }}
            inputProps={{ maxLength: NAME_MAX, "aria-label": t("pg.tag.tagLabel") }}
            sx={{ flex: 1, typography: "h5", fontWeight: 600 }}
          />
        ) : (
          <Typography variant="h5" component="h1" sx={{ flex: 1, fontWeight: 600, wordBreak: "break-word" }}>
            {tag.name}
          </Typography>
        )}
        {editing ? (
          <Tooltip title={t("common.done")}>
            <IconButton aria-label={t("common.done")} onClick={() => setEditing(false)}>
              <CheckOutlined />
            </IconButton>
          </Tooltip>
        ) : (
          <Tooltip title={t("common.edit")}>
            <IconButton
              aria-label={t("common.edit")}
              onClick={() => {
                setText(tag.name)
                setEditing(true)
              }}
            >
              <EditOutlined />
            </IconButton>
          </Tooltip>
        )}
        <Tooltip title={t("pg.tag.deleteTag")}>
          <IconButton aria-label={t("pg.tag.deleteTag")} color="error" onClick={() => setDeleting(true)}>
            <DeleteOutline />
          </IconButton>
        </Tooltip>
      </Box>
      {editing && (
        <TagColours
          value={tag.color}
          // No clearing here: the current colour picked again stays.
          onPick={(c) => void (c === tag.color ? undefined : write(() => setTagColor(tag.id, c)))}
        />
      )}
      {error && (
        <Typography variant="caption" color="error" role="alert">
          {error}
        </Typography>
      )}
      {deleting && <DeleteTagDialog name={tag.name} onClose={() => setDeleting(false)} />}
    </Box>
  )
}

function DeleteTagDialog({ name, onClose }: { name: string; onClose: () => void }) {
  const { t } = useI18n()
  const client = useQueryClient()
  const navigate = useNavigate()
  const [busy, setBusy] = useState(false)
  const [error, setError] = useState<string | null>(null)
  const confirm = async () => {
    setBusy(true)
    setError(null)
    try {
      await deleteTag(name)
      onClose()
      // The tags page replaces this one once the dialog's own entry is gone,
      // or the step back that closing takes would land here again.
      afterDialogEntry(() => {
        void navigate("/tags", { replace: true })
        void client.invalidateQueries({ queryKey: ["tags"] })
        void client.invalidateQueries({ queryKey: queryKey("tagCounts") })
      })
    } catch (e) {
      setError(errorMessage(e))
      setBusy(false)
    }
  }
  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth data-testid="delete-tag-dialog">
      <DialogTitle>{t("pg.tag.deleteTagTitle")}</DialogTitle>
      <DialogContent sx={{ display: "flex", flexDirection: "column", gap: 1 }}>
        <Typography>{t("pg.tag.deleteBody", { name })}</Typography>
        {error && (
          <Typography color="error" role="alert">
            {error}
          </Typography>
        )}
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button color="error" variant="contained" disabled={busy} onClick={() => void confirm()}>
          {t("common.delete")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}

function TagCountsCard({ id }: { id: string }) {
  const { t } = useI18n()
  const counts = useQuery({ queryKey: queryKey("tagCounts"), queryFn: tagTypeCounts })
  // Largest first, so the type the tag is mostly about leads.
  const rows = Object.entries(counts.data?.[id] ?? {}).sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]))
  return (
    <Paper variant="outlined" data-testid="tag-counts" sx={{ p: 2, display: "flex", flexDirection: "column", gap: 1 }}>
      <Typography variant="subtitle2">{t("pg.tag.counts")}</Typography>
      {counts.isPending ? (
        <CircularProgress size={20} />
      ) : counts.isError ? (
        <Typography color="error">{errorMessage(counts.error)}</Typography>
      ) : rows.length === 0 ? (
        <Typography color="text.secondary">{t("pg.tag.noItems")}</Typography>
      ) : (
        <Box sx={{ display: "flex", flexWrap: "wrap", gap: 1 }}>
          {rows.map(([type, n]) => {
            // i18n-keys: pg.type.*
            const key = `pg.type.${type}`
            const label = t(key)
            return (
              <Chip
                key={type}
                data-type={type}
                icon={<TypeIcon type={type} fontSize="small" />}
                label={`${label === key ? type : label}: ${n}`}
                variant="outlined"
              />
            )
          })}
        </Box>
      )}
    </Paper>
  )
}
