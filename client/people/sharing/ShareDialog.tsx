// Offering items to a user: pick the recipient, the level and what goes along,
// see what they already hold, and apply. Loaded on first use.
import AlternateEmail from "@mui/icons-material/AlternateEmail"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Checkbox from "@mui/material/Checkbox"
import Chip from "@mui/material/Chip"
import CircularProgress from "@mui/material/CircularProgress"
import DialogActions from "@mui/material/DialogActions"
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import FormControlLabel from "@mui/material/FormControlLabel"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListItemText from "@mui/material/ListItemText"
import MenuItem from "@mui/material/MenuItem"
import Stack from "@mui/material/Stack"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useEffect, useMemo, useState } from "react"
import { LevelIcon, levelName } from "../../components/LevelIcon"
import { errorMessage } from "../../components/errorText"
import { invalidateEverything } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { TypeIcon } from "../../items/registry"
import { PREF_SHARE_ONLY_ITEM } from "../../prefs/keys"
import { usePref } from "../../prefs/store"
import { AppDialog } from "../../shell/AppDialog"
import { myUsersQuery, searchUsersQuery, userViewQuery } from "../users/usersApi"
import {
  applyOutcome,
  blockNote,
  groupCandidates,
  shareApply,
  candidatesQuery,
  shareExistingQuery,
  SHARE_LEVELS,
  type ApplyRow,
  type BlockNote,
  type Candidate,
  type ShareLevel,
} from "./sharingApi"

export type ShareScope = { item: string } | { type: string }

export interface ShareDialogProps {
  open: boolean
  scope: ShareScope
  /** A recipient chosen beforehand (from a user's page). */
  presetUser?: string
  onClose: () => void
}

interface Recipient {
  id: string
  name: string | null
}

const LEVEL_KEYS: Record<ShareLevel, string> = {
  reader: "pg.share.levelReader",
  commenter: "pg.share.levelCommenter",
  editor: "pg.share.levelEditor",
  owner: "pg.share.levelOwner",
}

// i18n-keys: sections.*
const SECTION_NAMES = new Set([
  "task",
  "event",
  "list",
  "note",
  "file",
  "project",
  "space",
  "place",
  "contact",
  "chat",
  "mail",
  "tag",
])

function RecipientPicker({ onPick }: { onPick: (r: Recipient) => void }) {
  const { t } = useI18n()
  const [text, setText] = useState("")
  const searching = text.trim() !== ""
  const search = useQuery({ ...searchUsersQuery(text, "share"), enabled: searching })
  const mine = useQuery({ ...myUsersQuery(), enabled: !searching })
  const rows = searching
    ? (search.data ?? []).map((u) => ({ ...u, reachable: true }))
    : (mine.data ?? []).map((u) => ({ user_id: u.user_id, display_name: u.display_name, reachable: u.reachable }))
  const loaded = searching ? search.isSuccess : mine.isSuccess
  const error = searching ? search.error : mine.error
  return (
    <Box>
      <TextField
        autoFocus
        fullWidth
        size="small"
        placeholder={t("pg.userSearchPlaceholder")}
        value={text}
        onChange={(e) => setText(e.target.value)}
        slotProps={{ htmlInput: { "data-testid": "share-user-search" } }}
      />
      {error && <Typography color="error">{errorMessage(error)}</Typography>}
      {loaded && rows.length === 0 && (
        <Typography color="text.secondary" sx={{ py: 1 }}>
          {searching ? t("pg.notFoundShort") : t("pg.users.empty")}
        </Typography>
      )}
      <List dense>
        {rows.map((u) => (
          <ListItemButton
            key={u.user_id}
            disabled={!u.reachable}
            data-share-user={u.display_name ?? ""}
            onClick={() => onPick({ id: u.user_id, name: u.display_name })}
          >
            <ListItemIcon>
              <PersonOutlined fontSize="small" />
            </ListItemIcon>
            <ListItemText
              primary={u.display_name || t("pg.noName")}
              secondary={u.reachable ? undefined : t("pg.user.unreachable")}
            />
          </ListItemButton>
        ))}
      </List>
    </Box>
  )
}

function noteText(note: BlockNote, t: (k: string, v?: Record<string, unknown>) => string): string {
  return "level" in note ? t(note.key, { level: levelName(note.level) || note.level }) : t(note.key)
}

/** The items on offer, each ticked, unticked or blocked with the reason. */
function CandidateGroups({
  groups,
  notes,
  isOn,
  toggle,
}: {
  groups: { section: string; items: Candidate[] }[]
  notes: Map<string, BlockNote>
  isOn: (id: string) => boolean
  toggle: (id: string) => void
}) {
  const { t } = useI18n()
  return (
    <Stack spacing={1}>
      {groups.map((g) => (
        <Box key={g.section} data-share-group={g.section}>
          <Typography variant="overline" color="text.secondary">
            {SECTION_NAMES.has(g.section) ? t(`sections.${g.section}`) : g.section}
          </Typography>
          {g.items.map((c) => {
            const note = notes.get(c.id)
            const box = (
              <span>
                <Checkbox
                  size="small"
                  checked={isOn(c.id) || (!!note && note.key !== "ui.share.notShareable")}
                  disabled={!!note}
                  onChange={() => toggle(c.id)}
                  slotProps={{ input: { "aria-label": c.title || t("ui.common.untitled") } }}
                />
              </span>
            )
            return (
              <Stack
                key={c.id}
                direction="row"
                alignItems="center"
                data-share-candidate={c.title ?? ""}
                data-blocked={note ? "true" : undefined}
                sx={{ opacity: note ? 0.55 : 1 }}
              >
                {note ? <Tooltip title={noteText(note, t)}>{box}</Tooltip> : box}
                <TypeIcon type={c.item_type} fontSize="small" sx={{ mr: 1, color: "text.secondary" }} />
                <Box sx={{ minWidth: 0 }}>
                  <Typography variant="body2" sx={{ overflowWrap: "anywhere" }}>
                    {c.title || t("ui.common.untitled")}
                  </Typography>
                  {note && (
                    <Typography variant="caption" color="text.secondary">
                      {noteText(note, t)}
                    </Typography>
                  )}
                </Box>
              </Stack>
            )
          })}
        </Box>
      ))}
    </Stack>
  )
}

function OwnerConfirm({ onAnswer }: { onAnswer: (agree: boolean) => void }) {
  const { t } = useI18n()
  return (
    <AppDialog open onClose={() => onAnswer(false)} maxWidth="xs" fullWidth>
      <DialogTitle>{t("ui.share.ownerTitle")}</DialogTitle>
      <DialogContent>
        <Typography sx={{ mb: 1 }}>{t("ui.share.ownerBody")}</Typography>
        <Typography color="warning.main">{t("ui.share.ownerIrreversible")}</Typography>
      </DialogContent>
      <DialogActions>
        <Button onClick={() => onAnswer(false)}>{t("ui.share.ownerDecline")}</Button>
        <Button variant="contained" color="warning" onClick={() => onAnswer(true)}>
          {t("ui.share.ownerAgree")}
        </Button>
      </DialogActions>
    </AppDialog>
  )
}

function ShareBody({ scope, presetUser, onClose }: Omit<ShareDialogProps, "open">) {
  const { t } = useI18n()
  const client = useQueryClient()
  const [storedOnlyItem, setStoredOnlyItem] = usePref<boolean>(PREF_SHARE_ONLY_ITEM, false)
  const [recipient, setRecipient] = useState<Recipient | null>(null)
  const [level, setLevel] = useState<ShareLevel>("reader")
  const [askOwner, setAskOwner] = useState(false)
  const [onlyItem, setOnlyItem] = useState(storedOnlyItem)
  // Item mode starts with everything on and remembers unticks; type mode the other way round.
  const [flipped, setFlipped] = useState<ReadonlySet<string>>(new Set())
  const [result, setResult] = useState<ApplyRow[] | null>(null)
  const [applying, setApplying] = useState(false)
  const [applyError, setApplyError] = useState<string | null>(null)
  const itemMode = "item" in scope

  const preset = useQuery({ ...userViewQuery(presetUser ?? ""), enabled: !!presetUser })
  useEffect(() => {
    if (preset.data) setRecipient({ id: preset.data.user_id, name: preset.data.display_name })
  }, [preset.data])

  const cands = useQuery(candidatesQuery(scope))
  const all = useMemo(() => cands.data ?? [], [cands.data])
  const shown = useMemo(
    () => (itemMode && onlyItem ? all.filter((c) => c.id === scope.item) : all),
    [all, itemMode, onlyItem, scope],
  )
  const ids = useMemo(() => all.map((c) => c.id), [all])
  const existing = useQuery({
    ...shareExistingQuery(recipient?.id ?? "", ids),
    enabled: !!recipient && ids.length > 0,
  })
  const computing =
    !!recipient && (cands.isPending || existing.isFetching || (ids.length > 0 && existing.data === undefined))

  const notes = useMemo(() => {
    const m = new Map<string, BlockNote>()
    for (const c of all) {
      const n = blockNote(c, existing.data?.get(c.id), level)
      if (n) m.set(c.id, n)
    }
    return m
  }, [all, existing.data, level])
  const isOn = (id: string) => !notes.has(id) && (itemMode ? !flipped.has(id) : flipped.has(id))
  const onIds = shown.filter((c) => isOn(c.id)).map((c) => c.id)
  const toggle = (id: string) => {
    setFlipped((s) => {
      const n = new Set(s)
      if (n.has(id)) n.delete(id)
      else n.add(id)
      return n
    })
  }

  const chooseLevel = (l: ShareLevel) => {
    setResult(null)
    if (l === "owner") setAskOwner(true)
    else setLevel(l)
  }

  const apply = async () => {
    if (!recipient) return
    setApplying(true)
    setApplyError(null)
    setResult(null)
    try {
      const rows = await shareApply(recipient.id, level, onIds)
      if (itemMode && onlyItem !== storedOnlyItem) void setStoredOnlyItem(onlyItem)
      await invalidateEverything(client)
      if (applyOutcome(rows).failures.length === 0) onClose()
      else setResult(rows)
    } catch (e) {
      setApplyError(errorMessage(e))
    } finally {
      setApplying(false)
    }
  }

  const outcome = result ? applyOutcome(result) : null
  const titleOf = (id: string) => all.find((c) => c.id === id)?.title || t("ui.common.untitled")
  const hint = !itemMode ? "ui.share.pickBody" : onlyItem ? "ui.share.onlyItemHint" : "ui.share.body"

  return (
    <>
      <DialogTitle>{t("common.share")}</DialogTitle>
      <DialogContent>
        {!recipient ? (
          presetUser ? (
            <CircularProgress size={24} />
          ) : (
            <RecipientPicker onPick={setRecipient} />
          )
        ) : (
          <Stack spacing={1.5} sx={{ pt: 0.5 }}>
            <Box>
              <Chip
                icon={<AlternateEmail />}
                label={recipient.name || t("pg.noName")}
                data-testid="share-recipient"
                onDelete={() => {
                  setRecipient(null)
                  setResult(null)
                }}
              />
            </Box>
            <TextField
              select
              size="small"
              label={t("pg.share.levelLabel")}
              value={level}
              onChange={(e) => chooseLevel(e.target.value as ShareLevel)}
              slotProps={{ htmlInput: { "data-testid": "share-level" } }}
            >
              {SHARE_LEVELS.map((l) => (
                <MenuItem key={l} value={l} data-level={l}>
                  <LevelIcon level={l} fontSize="small" sx={{ mr: 1 }} />
                  {t(LEVEL_KEYS[l])}
                </MenuItem>
              ))}
            </TextField>
            {itemMode && all.length > 1 && (
              <FormControlLabel
                control={<Checkbox checked={onlyItem} onChange={(e) => setOnlyItem(e.target.checked)} />}
                label={t("ui.share.onlyItem")}
              />
            )}
            <Typography variant="body2" color="text.secondary">
              {t(hint)}
            </Typography>
            {cands.error && <Typography color="error">{errorMessage(cands.error)}</Typography>}
            {existing.error && <Typography color="error">{errorMessage(existing.error)}</Typography>}
            {computing && (
              <Stack direction="row" spacing={1} alignItems="center">
                <CircularProgress size={18} />
                <Typography variant="body2">{t("ui.share.computing")}</Typography>
              </Stack>
            )}
            {!computing && (
              <CandidateGroups groups={groupCandidates(shown)} notes={notes} isOn={isOn} toggle={toggle} />
            )}
            {!cands.isPending && shown.length === 0 && (
              <Typography color="text.secondary">{t("ui.share.nothing")}</Typography>
            )}
            {outcome && (
              <Box data-testid="share-result" sx={{ color: "warning.main" }}>
                <Typography>
                  {outcome.done === 0
                    ? t("ui.share.rolledBack", { failed: outcome.failures.length })
                    : t("ui.share.partial", { done: outcome.done, failed: outcome.failures.length })}
                </Typography>
                {outcome.failures.map((f) => (
                  <Typography key={f.item_id} variant="body2">
                    {titleOf(f.item_id)} — {f.err}
                  </Typography>
                ))}
              </Box>
            )}
            {applyError && (
              <Typography color="error" role="alert">
                {applyError}
              </Typography>
            )}
          </Stack>
        )}
        <Typography variant="caption" color="text.secondary" component="p" sx={{ mt: 2 }}>
          {t("pg.share.hint")}
        </Typography>
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>{t("common.cancel")}</Button>
        <Button
          variant="contained"
          data-testid="share-apply"
          disabled={!recipient || computing || applying || onIds.length === 0}
          onClick={() => void apply()}
          startIcon={computing || applying ? <CircularProgress size={18} /> : undefined}
        >
          {t("ui.share.shareN", { count: onIds.length })}
        </Button>
      </DialogActions>
      {askOwner && (
        <OwnerConfirm
          onAnswer={(agree) => {
            setAskOwner(false)
            if (agree) setLevel("owner")
          }}
        />
      )}
    </>
  )
}

export function ShareDialog({ open, onClose, ...rest }: ShareDialogProps) {
  // Closing drops everything chosen: the body mounts afresh on the next opening.
  return (
    <AppDialog open={open} onClose={onClose} maxWidth="md" fullWidth>
      {open && <ShareBody {...rest} onClose={onClose} />}
    </AppDialog>
  )
}

export default ShareDialog
