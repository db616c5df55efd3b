// Picks an item to put into a note's text: from a section's tree, or by searching.
import Box from "@mui/material/Box"
import Chip from "@mui/material/Chip"
import CircularProgress from "@mui/material/CircularProgress"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListItemText from "@mui/material/ListItemText"
import Tab from "@mui/material/Tab"
import Tabs from "@mui/material/Tabs"
import TextField from "@mui/material/TextField"
import type { Editor } from "@tiptap/core"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useMemo, useState } from "react"
import { readFileDetails } from "../../data/tables"
import { searchItemTitles, searchText, type ItemPick } from "../../data/noteEmbeds"
import { isProcedureReady } from "../../data/pendingProcedures"
import { queryKey } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { typeName } from "../../items/registry/typeNames"
import { SectionView } from "../../items/sections/SectionView"
import { AppDialog } from "../../shell/AppDialog"

export type Insertion =
  | { kind: "image"; fileId: string; variantId: string }
  | { kind: "ref"; itemId: string; variantId: string | null; label: string }

const TYPES = ["file", "note", "list", "task", "project", "space", "contact", "place", "event", "mail", "chat"] as const

const SEARCH_LIMIT = 50

async function searchItems(text: string): Promise<ItemPick[]> {
  // Full-text search once the database has it; titles until then.
  return isProcedureReady("search_text") ? searchText(text, SEARCH_LIMIT) : searchItemTitles(text, SEARCH_LIMIT)
}

function Results({
  rows,
  loading,
  exclude,
  onPick,
}: {
  rows: readonly ItemPick[] | undefined
  loading: boolean
  exclude: string | undefined
  onPick: (row: ItemPick) => void
}) {
  const { t } = useI18n()
  if (loading) return <CircularProgress size={20} sx={{ m: 2 }} />
  const shown = (rows ?? []).filter((r) => r.item_id !== exclude)
  if (rows && shown.length === 0) {
    return (
      <Typography color="text.secondary" sx={{ p: 1 }}>
        {t("sec.common.notFound")}
      </Typography>
    )
  }
  return (
    <List dense sx={{ maxHeight: 360, overflowY: "auto" }}>
      {shown.map((r) => (
        <ListItemButton key={r.item_id} onClick={() => onPick(r)} data-testid="insert-result">
          <ListItemIcon sx={{ minWidth: 32 }}>
            <TypeIcon type={r.item_type} fontSize="small" />
          </ListItemIcon>
          <ListItemText primary={r.title || t("ed.common.untitled")} secondary={typeName(r.item_type)} />
        </ListItemButton>
      ))}
    </List>
  )
}

export function InsertIntoTextDialog({
  noteId,
  onClose,
  onInsert,
}: {
  noteId: string | undefined
  onClose: () => void
  onInsert: (what: Insertion) => void
}) {
  const { t } = useI18n()
  const [tab, setTab] = useState<"choose" | "search">("choose")
  const [type, setType] = useState<string | null>(null)
  const [text, setText] = useState("")
  const searching = text.trim().length > 1
  const found = useQuery({
    queryKey: queryKey("insertSearch", text),
    queryFn: () => searchItems(text),
    enabled: tab === "search" && searching,
  })
  // The note itself is never offered; picking it anyway is answered in pick().
  const exclude = useMemo(() => new Set(noteId ? [noteId] : []), [noteId])

  const pick = async (row: ItemPick, labelled: boolean) => {
    if (row.item_id === noteId) {
      window.alert(t("ed.note.selfRef"))
      return
    }
    if (row.item_type === "file") {
      const d = await readFileDetails(row.item_id)
      if (!d || !d.variant_id) return
      if (d.mime?.startsWith("image/")) onInsert({ kind: "image", fileId: row.item_id, variantId: d.variant_id })
      else onInsert({ kind: "ref", itemId: row.item_id, variantId: d.variant_id, label: d.original_filename ?? "" })
    } else {
      onInsert({ kind: "ref", itemId: row.item_id, variantId: null, label: labelled ? (row.title ?? "") : "" })
    }
    onClose()
  }

  return (
    <AppDialog open onClose={onClose} maxWidth="sm" fullWidth>
      <DialogTitle>{t("ed.note.insertTitle")}</DialogTitle>
      <DialogContent>
        <Tabs value={tab} onChange={(_e, v: "choose" | "search") => setTab(v)} sx={{ mb: 1 }}>
          <Tab value="choose" label={t("ed.note.tabChoose")} />
          <Tab value="search" label={t("ed.note.tabSearch")} />
        </Tabs>
        {tab === "choose" ? (
          <Box>
            <Box sx={{ display: "flex", flexWrap: "wrap", gap: 0.5, mb: 1 }}>
              {TYPES.map((code) => (
                <Chip
                  key={code}
                  size="small"
                  label={typeName(code)}
                  color={type === code ? "primary" : "default"}
                  variant={type === code ? "filled" : "outlined"}
                  onClick={() => setType(code)}
                />
              ))}
            </Box>
            {type === null ? (
              <Typography color="text.secondary">{t("ed.note.chooseType")}</Typography>
            ) : (
              <Box sx={{ maxHeight: 400, overflowY: "auto" }} data-testid="insert-tree">
                <SectionView
                  key={type}
                  type={type}
                  exclude={exclude}
                  pick={(id, itemType) => void pick({ item_id: id, item_type: itemType, title: null }, false)}
                />
              </Box>
            )}
          </Box>
        ) : (
          <Box>
            <TextField
              autoFocus
              fullWidth
              size="small"
              value={text}
              placeholder={t("ed.note.searchItems")}
              onChange={(e) => setText(e.target.value)}
            />
            {searching && (
              <Results
                rows={found.data}
                loading={found.isLoading}
                exclude={noteId}
                onPick={(r) => void pick(r, true)}
              />
            )}
          </Box>
        )}
      </DialogContent>
    </AppDialog>
  )
}

/** Puts the chosen thing at the cursor. */
export function insertInto(editor: Editor, what: Insertion) {
  const node =
    what.kind === "image"
      ? { type: "image", attrs: { src: "", dataFile: what.fileId, dataVariant: what.variantId } }
      : { type: "itemRef", attrs: { dataItem: what.itemId, dataVariant: what.variantId, label: what.label } }
  editor.chain().focus().insertContent(node).run()
}
