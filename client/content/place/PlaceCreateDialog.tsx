// "New place": the name, the whole form and the map, written in one go.
import Button from "@mui/material/Button"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { useRef, useState } from "react"
import { userErrorText } from "../../components/errorText"
import { getItem } from "../../data/items"
import { createPlace, updatePlace } from "../../data/places"
import { invalidateKeys } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import type { CreateDialogProps } from "../../items/registry/itemType"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { NAME_MAX } from "../../items/sections/AddDialog"
import { AppDialog } from "../../shell/AppDialog"
import { MapPanel } from "./MapPanel"
import { PlaceFields } from "./PlaceFields"
import { DEFAULT_VIEW, detailParams, EMPTY_FORM, type MapView, type PlaceForm } from "./placeForm"

export default function PlaceCreateDialog({ open, onClose, title, type }: CreateDialogProps) {
  const { t } = useI18n()
  const client = useQueryClient()
  const [name, setName] = useState("")
  const [form, setForm] = useState<PlaceForm>(EMPTY_FORM)
  const [view, setView] = useState<MapView>(DEFAULT_VIEW)
  const [busy, setBusy] = useState(false)
  const [error, setError] = useState<string | null>(null)
  // The place made by a Create whose detail write then failed: another
  // Create writes only the details, so no second place appears.
  const made = useRef<string | null>(null)
  const trimmed = name.trim()

  const create = async () => {
    if (busy || trimmed === "") return
    setBusy(true)
    setError(null)
    try {
      let id = made.current
      if (id === null) {
        id = await createPlace(trimmed || t("ed.place.newTitle"))
        made.current = id
        void invalidateKeys(client, "placeTree")
        void invalidateKeys(client, "placeTreeForHost")
        void invalidateKeys(client, "hostCounts")
      }
      const item = await getItem(id)
      await updatePlace(id, item?.version ?? 1, null, detailParams(form))
      made.current = null
      void invalidateKeys(client, "placeDetails", id)
      void invalidateKeys(client, "item", id)
      void invalidateKeys(client, "placeTree")
      void invalidateKeys(client, "placeTreeForHost")
      onClose()
    } catch (e) {
      // Everything typed stays in the dialog for another try.
      setError(userErrorText(e))
    } finally {
      setBusy(false)
    }
  }

  return (
    <AppDialog open={open} onClose={onClose} maxWidth="md" fullWidth>
      <DialogTitle sx={{ display: "flex", alignItems: "center", gap: 1 }}>
        <TypeIcon type={type} fontSize="small" />
        {title}
      </DialogTitle>
      <DialogContent>
        <TextField
          autoFocus
          fullWidth
          size="small"
          label={t("ed.place.titleLabel")}
          value={name}
          onChange={(e) => setName(e.target.value)}
          slotProps={{ htmlInput: { maxLength: NAME_MAX } }}
          sx={{ mt: 1 }}
        />
        <PlaceFields form={form} onForm={setForm} />
        <MapPanel
          initiallyOpen
          view={view}
          point={form.lat !== null && form.lng !== null ? { lat: form.lat, lng: form.lng } : null}
          onPoint={(lat, lng) => setForm((f) => ({ ...f, lat, lng }))}
          onView={setView}
        />
        {error && (
          <Typography color="error" variant="body2" sx={{ mt: 1 }} role="alert">
            {error}
          </Typography>
        )}
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" disabled={busy || trimmed === ""} onClick={() => void create()}>
          {t("ed.common.create")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}
