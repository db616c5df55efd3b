// Hiding an item, by default together with the bundle of items that go with
// it. What the bundle holds and what is proposed is the backend's answer.
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Checkbox from "@mui/material/Checkbox"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import FormControlLabel from "@mui/material/FormControlLabel"
import Switch from "@mui/material/Switch"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { Fragment, useEffect, useState } from "react"
import { BrandSpinner } from "../../components/BrandSpinner"
import { errorMessage } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { TypeIcon } from "../registry/TypeIcon"
import { invalidateEverything, queryKey } from "../../data/queryKeys"
import { callRpc, callRpcValue, rowsOf } from "../../data/rpc"
import { useI18n } from "../../i18n"
import { useHideOnlyItem } from "../../prefs"
import { AppDialog } from "../../shell/AppDialog"
import { groupByType, groupHeading } from "./groupByType"

export interface HidePreviewRow {
  id: string
  type: string
  title: string | null
  default_on: boolean
  locked: boolean
}

export async function readHidePreview(id: string): Promise<HidePreviewRow[]> {
  return rowsOf<HidePreviewRow>(await callRpcValue("hide_preview", { p_item: id })).map((r) => ({
    ...r,
    default_on: Boolean(r.default_on),
    locked: Boolean(r.locked),
  }))
}

export function hidePreviewQuery(id: string) {
  return { queryKey: queryKey("hidePreview", id), queryFn: () => readHidePreview(id) }
}

/** What starts checked: the rows proposed for hiding that nothing current holds. */
export function initialSelection(rows: readonly HidePreviewRow[]): ReadonlySet<string> {
  return new Set(rows.filter((r) => r.default_on && !r.locked).map((r) => r.id))
}

/** The rows on screen: with "this item only" just the item's own row. */
export function listedRows(rows: readonly HidePreviewRow[], id: string, onlyItem: boolean): HidePreviewRow[] {
  return onlyItem && rows.length > 1 ? rows.filter((r) => r.id === id) : [...rows]
}

function aliveKey(type: string): string {
  if (type === "task") return "ui.hide.aliveTask"
  if (type === "event") return "ui.hide.aliveEvent"
  return "ui.hide.alive"
}

export interface HideDialogProps {
  id: string
  onClose: () => void
  /** After hiding: whether the item itself was among the hidden. */
  onHidden: (itemItself: boolean) => void
}

// i18n-keys: ui.hide.aliveTask, ui.hide.aliveEvent, ui.hide.alive
export function HideDialog({ id, onClose, onHidden }: HideDialogProps) {
  const { t } = useI18n()
  const preview = useQuery(hidePreviewQuery(id))
  const [storedOnly, setStoredOnly] = useHideOnlyItem()
  // The remembered choice until the user flips the switch here.
  const [chosenOnly, setOnlyItem] = useState<boolean | null>(null)
  const onlyItem = chosenOnly ?? storedOnly
  const [selection, setSelection] = useState<ReadonlySet<string> | null>(null)
  const [error, setError] = useState<string | null>(null)

  const rows = preview.data
  // The first answer decides what starts checked; later reads leave the user's choice alone.
  useEffect(() => {
    if (rows && selection === null) setSelection(initialSelection(rows))
  }, [rows, selection])

  const checked = selection ?? new Set<string>()
  const switchShown = !!rows && rows.length > 1
  const only = switchShown && onlyItem
  const listed = rows ? listedRows(rows, id, only) : []
  const ids = listed.filter((r) => checked.has(r.id)).map((r) => r.id)

  const toggle = (rowId: string) =>
    setSelection((prev) => {
      const next = new Set(prev ?? [])
      if (next.has(rowId)) next.delete(rowId)
      else next.add(rowId)
      return next
    })

  const apply = useWrite({
    write: (hidden: string[]) => callRpc("hide_apply", { p_ids: hidden }),
    invalidates: () => invalidateEverything,
    onMutate: () => setError(null),
    onSuccess: (_, hidden) => {
      if (switchShown && onlyItem !== storedOnly) void setStoredOnly(onlyItem)
      onHidden(hidden.includes(id))
    },
    onError: (e) => setError(errorMessage(e)),
  })
  const busy = apply.isPending

  const hide = () => {
    if (busy || ids.length === 0) return
    apply.mutate(ids)
  }

  return (
    <AppDialog open onClose={onClose} maxWidth="sm" fullWidth data-testid="hide-dialog">
      <DialogTitle>{t("nav.toHide")}</DialogTitle>
      <DialogContent dividers>
        {preview.isPending ? (
          <Box sx={{ display: "flex", alignItems: "center", gap: 1.5 }}>
            <BrandSpinner size={22} />
            <Typography variant="body2">{t("ui.hide.computing")}</Typography>
          </Box>
        ) : preview.isError ? (
          <Typography variant="body2" color="error">
            {errorMessage(preview.error)}
          </Typography>
        ) : (
          <>
            {switchShown && (
              <Box sx={{ mb: 1 }}>
                <FormControlLabel
                  control={<Switch checked={onlyItem} onChange={(e) => setOnlyItem(e.target.checked)} />}
                  label={t("ui.hide.onlyItem")}
                />
                <Typography variant="body2" color="text.secondary">
                  {only ? t("ui.hide.onlyItemHint") : t("ui.hide.body")}
                </Typography>
              </Box>
            )}
            {listed.length === 0 ? (
              <Typography variant="body2" color="text.secondary">
                {t("ui.hide.nothing")}
              </Typography>
            ) : (
              groupByType(listed).map((g) => (
                <Fragment key={g.type}>
                  <Typography variant="overline" component="div" color="text.secondary" sx={{ mt: 1 }}>
                    {groupHeading(g.type)}
                  </Typography>
                  {g.list.map((r) => (
                    <Box
                      key={r.id}
                      role="checkbox"
                      aria-checked={checked.has(r.id)}
                      data-hide-row={r.id}
                      onClick={() => toggle(r.id)}
                      sx={{
                        display: "flex",
                        alignItems: "center",
                        gap: 0.5,
                        cursor: "pointer",
                        borderRadius: 1,
                        "&:hover": { bgcolor: "action.hover" },
                      }}
                    >
                      <Checkbox size="small" checked={checked.has(r.id)} tabIndex={-1} sx={{ p: 0.5 }} />
                      <Box sx={{ width: 30, flexShrink: 0, display: "flex", justifyContent: "center" }}>
                        <TypeIcon type={r.type} fontSize="small" color="action" />
                      </Box>
                      <Typography variant="body2" sx={{ flex: 1, minWidth: 0, overflowWrap: "anywhere" }}>
                        {r.title ? r.title : t("ui.common.untitled")}
                      </Typography>
                      {r.locked && (
                        <Typography variant="caption" color="warning.main" sx={{ flexShrink: 0, pr: 1 }}>
                          {t(aliveKey(r.type))}
                        </Typography>
                      )}
                    </Box>
                  ))}
                </Fragment>
              ))
            )}
            {error && (
              <Typography variant="caption" color="error" component="div" sx={{ mt: 1 }} role="alert">
                {error}
              </Typography>
            )}
          </>
        )}
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button variant="contained" disabled={busy || ids.length === 0} onClick={hide}>
          {t("ui.hide.hideN", { count: ids.length })}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}
