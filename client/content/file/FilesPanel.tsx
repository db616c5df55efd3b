// The files card: the shared section card with the files section's own
// create dialogs (uploads; picked at once by a picker), files shared in from
// other apps, the send-by-email mode, and on item pages a panel that starts
// with only what is linked to the host unless the host is a folder.
import AddOutlined from "@mui/icons-material/AddOutlined"
import CloseOutlined from "@mui/icons-material/CloseOutlined"
import CreateNewFolderOutlined from "@mui/icons-material/CreateNewFolderOutlined"
import DoneAllOutlined from "@mui/icons-material/DoneAllOutlined"
import MailOutlined from "@mui/icons-material/MailOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import IconButton from "@mui/material/IconButton"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQueryClient } from "@tanstack/react-query"
import { lazy, Suspense, useCallback, useEffect, useMemo, useState, type ReactNode } from "react"
import { canShareFiles } from "../../data/files"
import { createItem } from "../../data/items"
import { isProcedureReady } from "../../data/pendingProcedures"
import type { TreeNode } from "../../data/trees"
import { formatDate, useI18n } from "../../i18n"
import { useHostLinks } from "../../items/links/useHostLinks"
import { NameCreateDialog, sectionType, TypeIcon, useReadsAheadSince } from "../../items/registry"
import { cardControls } from "../../items/sections/cardControls"
import { ChangeMarkers } from "../../items/sections/ChangeMarkers"
import { ClampedTitle } from "../../items/sections/ClampedTitle"
import { ItemTree, type HostRowParts, type TreeSelection } from "../../items/sections/ItemTree"
import type { MoreAction } from "../../items/sections/MoreMenu"
import { PendingOffers } from "../../items/sections/pendingOffers"
import { LevelBadge } from "../../items/sections/RowBadges"
import { SectionCard, type AddButton } from "../../items/sections/SectionCard"
import type { SectionProps } from "../../items/sections/sectionProps"
import { useShowAllScope } from "../../items/sections/ShowAllScope"
import { emptyTextKey, flattenTree } from "../../items/sections/treeView"
import { useCardState, useCardView } from "../../items/sections/useCardView"
import { useSectionRows } from "../../items/sections/useSectionRows"
import { hasSharedFiles, onSharedFiles } from "../../mobile/sharedFiles"
import { invalidateFileTrees } from "./fileQueries"
import { descendantsAtFirst, folderPick, linkedToHost, toggleFolderFiles } from "./filesView"
import { sendFiles } from "./sendFiles"
import { SectionBody } from "../../items/sections/SectionBody"
import { useCardEmptiness } from "../../items/sections/useCardEmptiness"

const FileCreateDialog = lazy(() => import("./FileCreateDialog"))
const NONE: ReadonlySet<string> = new Set()

// Whether the platform's share sheet takes files does not change while the client runs.
let sharable: boolean | undefined
const canSend = () => (sharable ??= canShareFiles())

function FolderFilesButton({
  folder,
  chosen,
  onToggle,
}: {
  folder: TreeNode
  chosen: ReadonlySet<string>
  onToggle: () => void
}) {
  const { t } = useI18n()
  const state = folderPick(folder, chosen)
  const label = t(state === "empty" ? "ui.file.folderEmpty" : "ui.file.pickFolderFiles")
  return (
    <Tooltip title={label}>
      <span>
        <IconButton
          size="small"
          aria-label={label}
          data-folder-pick={state}
          disabled={state === "empty"}
          color={state === "all" ? "primary" : "default"}
          sx={state === "none" ? { color: "action.disabled" } : undefined}
          onClick={(e) => {
            e.stopPropagation()
            onToggle()
          }}
        >
          <DoneAllOutlined fontSize="small" />
        </IconButton>
      </span>
    </Tooltip>
  )
}

/** A file in the flat list of a search or the orphans filter: its creation date below the title. */
function FlatFileLine({ node, second, showLevel }: { node: TreeNode; second: string | null; showLevel: boolean }) {
  const { t } = useI18n()
  return (
    <Box sx={{ display: "flex", alignItems: "center", gap: 1, minWidth: 0, flex: 1 }}>
      <span className="kv-icons">
        <TypeIcon type={node.type} fontSize="small" color="action" />
        {showLevel && <LevelBadge id={node.id} level={node.my_level} />}
      </span>
      <div className="kv-main">
        <div className="kv-titleline">
          <ChangeMarkers id={node.id} />
          <ClampedTitle text={node.title ? node.title : t("ui.file.fileLabel")} dim={!node.title} />
        </div>
        <span className="kv-second" data-second-line>
          {second ?? formatDate(node.created_at)}
        </span>
      </div>
    </Box>
  )
}

// i18n-keys: sections.file, sec.common.empty, sec.common.notFound, sec.common.noOrphans
export default function FilesPanel(props: SectionProps) {
  const type = sectionType("file")!
  const spec = type.section
  const { home = false, filter, host, pick, exclude, access, select, order = 0, hostRow } = props
  const { t } = useI18n()
  const client = useQueryClient()
  const s = useCardState(spec)
  const [descendants, setDescendants] = useState(() => descendantsAtFirst(host?.type))
  const state = useMemo(() => ({ ...s, descendants, setDescendants }), [s, descendants])
  const scopeAll = useShowAllScope()
  const showAll = s.ownHidden || scopeAll
  const scope = host ? "host" : home ? "home" : "page"

  const plainCard = !host && !pick && !select && !access
  const aheadSince = useReadsAheadSince()
  const { rows, answered, knownEmpty, hidden } = useSectionRows("file", host, showAll, plainCard ? aheadSince : null)
  const links = useHostLinks("file", host, rows, (p) => <FilesPanel {...p} />)
  const keep = (access ?? select)?.ids
  // Elsewhere than on a folder's page, descendants off cuts the whole host tree down to what is linked.
  const cutLater = !!host && host.type !== "folder" && !descendants
  const view = useCardView(cutLater ? { ...state, descendants: true } : state, {
    type: "file",
    spec,
    rows,
    host,
    filter,
    keep,
  })
  const search = view.search
  const shown = useMemo(
    () => (cutLater && search === "" ? linkedToHost(view.shown) : view.shown),
    [cutLater, search, view.shown],
  )
  const up = view.up

  // Send by email: files chosen with check boxes, handed to the platform's share sheet.
  const [sendOn, setSendOn] = useState(false)
  const [chosen, setChosen] = useState<ReadonlySet<string>>(NONE)
  const [sending, setSending] = useState(false)
  const sendMode = sendOn && !pick && !access && !select
  const leaveSend = () => {
    setSendOn(false)
    setChosen(NONE)
  }
  const send = async () => {
    setSending(true)
    try {
      if (await sendFiles([...chosen], t("sections.file"))) leaveSend()
    } finally {
      setSending(false)
    }
  }
  const fileIds = useMemo(
    () =>
      new Set(
        flattenTree([...up, ...shown])
          .filter((n) => n.type === "file")
          .map((n) => n.id),
      ),
    [up, shown],
  )
  const toggleOne = useCallback(
    (id: string) =>
      setChosen((prev) => {
        const next = new Set(prev)
        if (!next.delete(id)) next.add(id)
        return next
      }),
    [],
  )
  const sendSelection: TreeSelection = useMemo(
    () => ({ ids: fileIds, checked: chosen, toggle: toggleOne }),
    [fileIds, chosen, toggleOne],
  )
  const hostParts = hostRow ?? links?.hostRow
  const sendRowParts: HostRowParts = useMemo(
    () => ({
      lead: hostParts?.lead,
      end: (node) =>
        node.type === "folder" ? (
          <FolderFilesButton
            folder={node}
            chosen={chosen}
            onToggle={() => setChosen((c) => toggleFolderFiles(node, c))}
          />
        ) : null,
    }),
    [hostParts, chosen],
  )

  // New file and new folder: outside item pages, share lists and selections; a picker takes what they make.
  const [dialog, setDialog] = useState<"file" | "folder" | null>(null)
  const closeDialog = useCallback(() => setDialog(null), [])
  const creates = (plainCard || !!pick) && isProcedureReady("create_item") && !sendMode
  // Files shared in from other apps open the dialog on the section page.
  const takesShared = plainCard && !home
  useEffect(() => {
    if (!takesShared) return
    if (hasSharedFiles()) setDialog("file")
    return onSharedFiles((files) => {
      if (files.length > 0) setDialog("file")
    })
  }, [takesShared])
  const createFolder = async (name: string) => {
    const id = await createItem("folder", name)
    if (pick) pick(id, "folder")
    else await invalidateFileTrees(client)
  }

  const { showsNothing, empty } = useCardEmptiness("file", {
    host,
    pick,
    access,
    search: search,
    answered,
    knownEmpty,
    rowCount: rows.length,
    shown,
    up,
    pendingOn: s.pendingOn,
  })

  const addButtons: AddButton[] = []
  if (!sendMode && links?.addButton) addButtons.push(links.addButton)
  if (creates) {
    addButtons.push({
      key: "create",
      label: t("ui.file.newFile"),
      icon: <AddOutlined fontSize="small" />,
      onClick: () => setDialog("file"),
    })
    addButtons.push({
      key: "folder",
      label: t("ui.file.newFolder"),
      icon: <CreateNewFolderOutlined fontSize="small" />,
      onClick: () => setDialog("folder"),
    })
  }
  const actions: MoreAction[] =
    !pick && !access && !select && canSend()
      ? [{ key: "email", label: t("sec.files.emailMode"), icon: <MailOutlined />, run: () => setSendOn(true) }]
      : []
  const controls: ReactNode[] = sendMode
    ? [
        <Typography key="count" variant="body2" data-testid="send-count">
          {t("sec.files.selectedCount", { count: chosen.size })}
        </Typography>,
        <Button
          key="send"
          size="small"
          variant="contained"
          startIcon={<MailOutlined />}
          disabled={chosen.size === 0 || sending}
          onClick={() => void send()}
        >
          {t("sec.files.send")}
        </Button>,
        <Tooltip key="close" title={t("common.cancel")}>
          <IconButton size="small" aria-label={t("common.cancel")} onClick={leaveSend}>
            <CloseOutlined fontSize="small" />
          </IconButton>
        </Tooltip>,
      ]
    : cardControls(spec, state, !!host, t, actions)

  // Excluded rows of a picker keep their "already added"; other flat rows show when they were made.
  const flat = search !== "" || (!host && s.orphansOnly)
  const showLevel = !pick && !select && !sendMode
  const renderRow = useCallback(
    (node: TreeNode, _depth: number, second: string | null) => (
      <FlatFileLine node={node} second={pick && exclude?.has(node.id) ? second : null} showLevel={showLevel} />
    ),
    [pick, exclude, showLevel],
  )
  const badges = useMemo(() => ({ links: s.linksOn, details: s.detailsOn }), [s.linksOn, s.detailsOn])
  const waiting = host ? !knownEmpty : !answered
  const tree = (nodes: TreeNode[]) => (
    <ItemTree
      nodes={nodes}
      badges={badges}
      pick={pick}
      select={sendMode ? sendSelection : select}
      host={sendMode ? sendRowParts : hostParts}
      exclude={exclude}
      tail={access?.tail}
      expandAll={!!host || !!select || !!access}
      hidden={hidden}
      renderRow={flat && !access ? renderRow : undefined}
    />
  )

  return (
    <SectionCard
      title={t(type.nav.labelKey)}
      type="file"
      route={type.nav.route}
      host={!!host}
      addButtons={addButtons}
      controls={controls}
      empty={empty && !sendMode}
      scope={scope}
      order={order}
    >
      {sendMode && (
        <Typography variant="caption" color="text.secondary" component="p" sx={{ px: 1, pt: 0.5 }}>
          {t(host ? "sec.files.emailHintHost" : "sec.files.emailHintAll")}
        </Typography>
      )}
      <SectionBody
        waiting={waiting}
        pending={s.pendingOn && !host && !pick && !sendMode && <PendingOffers type="file" />}
        emptyText={showsNothing ? t(emptyTextKey(search, s.orphansOnly, spec.emptyKey)) : null}
        up={up}
        shown={shown}
        tree={tree}
      />
      <Suspense fallback={null}>
        {dialog === "file" && (
          <FileCreateDialog
            open
            onClose={closeDialog}
            title={t("ui.file.newFile")}
            type="file"
            create={() => Promise.resolve()}
            pick={pick}
            takeShared={takesShared}
          />
        )}
        {dialog === "folder" && (
          <NameCreateDialog
            open
            onClose={closeDialog}
            title={t("ui.file.newFolder")}
            type="folder"
            create={createFolder}
          />
        )}
      </Suspense>
      {links?.dialogs}
    </SectionCard>
  )
}
