// The place at the top of its item page: the title, the address and category
// as lines, the map; in the edit state the whole form. Its own chunk.
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import EditOutlined from "@mui/icons-material/EditOutlined"
import Box from "@mui/material/Box"
import CircularProgress from "@mui/material/CircularProgress"
import IconButton from "@mui/material/IconButton"
import InputAdornment from "@mui/material/InputAdornment"
import InputBase from "@mui/material/InputBase"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useState, type ReactNode } from "react"
import { UnsavedChangesGuard } from "../../components/UnsavedChangesGuard"
import { useSaveChain } from "../../components/useSaveChain"
import { updatePlace } from "../../data/places"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { readPlaceDetails, type PlaceDetails } from "../../data/tables"
import { useI18n } from "../../i18n"
import type { ItemEditorProps } from "../../items/item/editorProps"
import { TITLE_MAX, titleToSave } from "../../items/item/SimpleTitleEditor"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { MoreMenu } from "../../items/sections/MoreMenu"
import { CategoryIcon, categoryLabel } from "./categories"
import { MapPanel } from "./MapPanel"
import { PlaceFields } from "./PlaceFields"
import { coordsText, DEFAULT_VIEW, detailParams, detailsDirty, formOf, type MapView, type PlaceForm } from "./placeForm"

function Action(props: { label: string; disabled: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Tooltip title={props.label}>
      <span>
        <IconButton size="small" aria-label={props.label} disabled={props.disabled} onClick={props.onClick}>
          {props.children}
        </IconButton>
      </span>
    </Tooltip>
  )
}

export const viewOf = (f: PlaceForm): MapView =>
  f.lat !== null && f.lng !== null ? { lat: f.lat, lng: f.lng, zoom: 13 } : DEFAULT_VIEW

function Line({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Box sx={{ display: "flex", gap: 1, alignItems: "center", py: 0.25 }}>
      <Typography variant="body2" color="text.secondary" sx={{ minWidth: 120 }}>
        {label}
      </Typography>
      <Typography variant="body2" component="div" sx={{ display: "flex", alignItems: "center", gap: 0.75 }}>
        {children}
      </Typography>
    </Box>
  )
}

function PlaceView({ form }: { form: PlaceForm }) {
  const { t } = useI18n()
  const texts: [string, string][] = [
    ["ed.place.address", form.address],
    ["ed.place.city", form.city],
    ["ed.place.region", form.region],
    ["ed.place.country", form.country],
    ["ed.place.postal", form.postal],
  ]
  return (
    <Box data-testid="place-view">
      <Line label={t("ed.place.category")}>
        <CategoryIcon category={form.category} fontSize="small" />
        <span data-testid="place-category">{categoryLabel(t, form.category)}</span>
      </Line>
      {texts
        .filter(([, v]) => v.trim() !== "")
        .map(([key, v]) => (
          <Line key={key} label={t(key)}>
            {v}
          </Line>
        ))}
      {form.lat !== null && form.lng !== null && (
        <Line label={t("ed.place.coords")}>
          <span data-testid="place-view-coords">{coordsText(form.lat, form.lng)}</span>
        </Line>
      )}
    </Box>
  )
}

export default function PlaceEditor({ id, type, version, title, menu, onLiveTitle, onTrash, level }: ItemEditorProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const enqueue = useSaveChain(version)
  const read = useQuery({ queryKey: queryKey("placeDetails", id), queryFn: () => readPlaceDetails(id) })
  const stored: PlaceDetails | null = read.data ?? null
  const [editing, setEditing] = useState(false)
  const [text, setText] = useState(title)
  const [form, setForm] = useState<PlaceForm | null>(null)
  const [view, setView] = useState<MapView | null>(null)
  const [saving, setSaving] = useState(false)

  // The form follows what is stored until the user changes something.
  const [base, setBase] = useState<PlaceDetails | null | undefined>(undefined)
  if (read.isSuccess && base !== stored) {
    const untouched = form === null || !detailsDirty(form, base ?? null)
    setBase(stored)
    if (untouched) {
      const f = formOf(stored)
      setForm(f)
      if (view === null) setView(viewOf(f))
    }
  }
  const [readTitle, setReadTitle] = useState(title)
  if (readTitle !== title) {
    setReadTitle(title)
    if (text.trim() === readTitle) setText(title)
  }

  const titleDirty = text.trim() !== title
  const formDirty = form !== null && read.isSuccess && detailsDirty(form, stored)
  const dirty = titleDirty || formDirty
  const canEdit = level === null || level === "owner" || level === "editor"

  const done = () => {
    setEditing(false)
    if (!dirty || !form) return
    const sentTitle = titleDirty ? titleToSave(text, t("ed.common.untitled")) : null
    const details = formDirty ? detailParams(form) : null
    setSaving(true)
    enqueue((v) => updatePlace(id, v, sentTitle, details))
      .then(() => {
        if (sentTitle !== null) {
          setText(sentTitle)
          onLiveTitle("")
        }
        void invalidateKeys(client, "placeDetails", id)
        void invalidateKeys(client, "item", id)
        void invalidateKeys(client, "placeTree")
        void invalidateKeys(client, "placeTreeForHost")
      })
      .catch(() => {
        // The chain has shown the toast; the edited values stay for another Done.
      })
      .finally(() => setSaving(false))
  }

  const discard = () => {
    setText(title)
    onLiveTitle("")
    const f = formOf(stored)
    setForm(f)
    setEditing(false)
  }

  const actions = [
    ...menu.actions,
    { key: "trash", label: t("ed.common.trash"), icon: <DeleteOutline />, danger: true, run: onTrash },
  ]

  return (
    <Paper variant="outlined" sx={{ p: 1, mb: 1.5 }} data-testid="place-editor">
      <UnsavedChangesGuard dirty={dirty && editing} message={t("ed.place.unsaved")} />
      <Box sx={{ display: "flex", alignItems: "center", gap: 0.5, minHeight: 40 }}>
        {editing ? (
          <InputBase
            fullWidth
            value={text}
            placeholder={t("ed.common.untitledPh")}
            inputProps={{ maxLength: TITLE_MAX, "aria-label": t("pg.entity.nameLabel") }}
            startAdornment={
              <InputAdornment position="start">
                <TypeIcon type={type} color="action" />
              </InputAdornment>
            }
            onChange={(e) => {
              setText(e.target.value)
              onLiveTitle(e.target.value)
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault()
                ;(e.target as HTMLInputElement).blur()
              }
            }}
            sx={{ flex: 1, fontSize: "1.25rem", fontWeight: 600 }}
          />
        ) : (
          <Box sx={{ flex: 1, minWidth: 0, display: "flex", alignItems: "center", gap: 1 }}>
            <TypeIcon type={type} color="action" />
            <Typography
              component="h1"
              data-testid="item-title"
              sx={{ fontSize: "1.25rem", fontWeight: 600, overflowWrap: "anywhere" }}
            >
              {text.trim() ? text : t("ed.common.untitled")}
            </Typography>
          </Box>
        )}
        <MoreMenu toggles={menu.toggles} actions={actions} />
        <Action label={t("common.edit")} disabled={editing || !canEdit} onClick={() => setEditing(true)}>
          <EditOutlined fontSize="small" />
        </Action>
        <Action label={t("common.discard")} disabled={!dirty} onClick={discard}>
          <CloseOutlined fontSize="small" />
        </Action>
        <Action label={t("common.done")} disabled={!(editing || dirty) || saving} onClick={done}>
          {saving ? <CircularProgress size={18} /> : <CheckOutlined fontSize="small" />}
        </Action>
      </Box>
      {form && view ? (
        <Box sx={{ px: 1, pt: 1 }}>
          {editing ? (
            <PlaceFields form={form} onForm={(next) => setForm((f) => next(f ?? form))} />
          ) : (
            <PlaceView form={form} />
          )}
          <MapPanel
            initiallyOpen={false}
            view={view}
            point={form.lat !== null && form.lng !== null ? { lat: form.lat, lng: form.lng } : null}
            onPoint={(lat, lng) => {
              if (canEdit) setForm((f) => (f ? { ...f, lat, lng } : f))
            }}
            onView={setView}
          />
        </Box>
      ) : (
        <Box sx={{ display: "grid", placeItems: "center", py: 2 }}>
          <CircularProgress size={20} />
        </Box>
      )}
    </Paper>
  )
}
