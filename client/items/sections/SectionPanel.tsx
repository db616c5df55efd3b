// One section card: its reads (with or without a host), its own state
// (search, sort, toggles), what it shows and when it gives way to a chip.
import AccountTreeOutlined from "@mui/icons-material/AccountTreeOutlined"
import AddOutlined from "@mui/icons-material/AddOutlined"
import CreateNewFolderOutlined from "@mui/icons-material/CreateNewFolderOutlined"
import HistoryOutlined from "@mui/icons-material/HistoryOutlined"
import LinkOutlined from "@mui/icons-material/LinkOutlined"
import VisibilityOutlined from "@mui/icons-material/VisibilityOutlined"
import Box from "@mui/material/Box"
import Divider from "@mui/material/Divider"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query"
import { useCallback, useMemo, useState, type ReactNode } from "react"
import { BrandSpinner } from "../../components/BrandSpinner"
import { sectionOf, type SectionType } from "../../data/itemTypes"
import { createInContainer, createItem } from "../../data/items"
import { updatedAtQuery } from "../../data/queries"
import { queryKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"
import { RelationIcon } from "../links/RelationIcons"
import { buildFolderTree, buildSameTypeForest, splitHostRows, type TreeNode, type TreeRow } from "../../data/trees"
import { useI18n } from "../../i18n"
import { useHostLinks } from "../links/useHostLinks"
import { NameDialog } from "./AddDialog"
import { FilterSortMenu, type FilterToggle } from "./FilterSortMenu"
import { ItemTree, type HostRowParts, type TreeSelection } from "./ItemTree"
import { MoreMenu, type MoreToggle } from "./MoreMenu"
import { PendingOffers, usePendingOfferCount } from "./pendingOffers"
import { SectionCard, type AddButton } from "./SectionCard"
import { hostCountOf, readHostCounts, SECTION_DEFS, type SectionDef } from "./sectionDefs"
import { SectionScrollBox } from "./SectionScrollBox"
import { useShowAllScope } from "./ShowAllScope"
import {
  cardIsEmpty,
  effectiveSearch,
  emptyTextKey,
  flatMatches,
  flattenTree,
  nodeComparator,
  reduceToIds,
  sortTree,
  treeIds,
  type SortDir,
  type SortField,
} from "./treeView"

/** The item whose page shows the panel. */
export interface HostRef {
  id: string
  type: string
  name?: string | null
}

/** Rows limited to what is shared with one user, each ending with the share's level. */
export interface AccessView {
  ids: ReadonlySet<string>
  tail: (node: TreeNode) => ReactNode
}

/** The inputs every section component takes. */
export interface SectionProps {
  home?: boolean
  filter?: string
  host?: HostRef
  pick?: (id: string, type: string) => void
  exclude?: ReadonlySet<string>
  access?: AccessView
  select?: TreeSelection
  /** Position among the cards of the page (orders the chips of empty cards). */
  order?: number
  /** Host mode: relation icons and unlink or link-directly buttons of each row. */
  hostRow?: HostRowParts
}

const NO_ROWS: TreeRow[] = []

// Until the links of a host page bring their own, a row shows the one relation it carries.
const OWN_RELATION: HostRowParts = {
  lead: (n) => (n.rel_kind ? <RelationIcon kind={n.rel_kind} dir={n.rel_dir} sx={{ fontSize: 14 }} color="action" /> : null),
}

async function fetchHiddenIds(): Promise<ReadonlySet<string>> {
  return new Set(rowsOf<{ id: string }>(await callRpcValue("list_my_hidden")).map((r) => r.id))
}

interface Built {
  tree: TreeNode[]
  /** Projects and spaces on a host of their own type: the host's containers, listed first. */
  up: TreeNode[]
}

function build(def: SectionDef, rows: readonly TreeRow[], host: HostRef | undefined): Built {
  if (def.shape === "forest") {
    if (host) {
      const split = splitHostRows(rows, def.type, host.type)
      return { tree: split.down, up: split.up }
    }
    return { tree: buildSameTypeForest(rows), up: [] }
  }
  return { tree: buildFolderTree(rows), up: [] }
}

function useCardState(def: SectionDef) {
  const [search, setSearch] = useState("")
  const [sort, setSort] = useState<SortField | null>(def.sorts[0] ?? null)
  const [dir, setDir] = useState<SortDir>(def.defaultDir)
  const [orphansOnly, setOrphansOnly] = useState(false)
  const [pendingOn, setPendingOn] = useState(true)
  const [ownHidden, setOwnHidden] = useState(false)
  const [descendants, setDescendants] = useState(true)
  const [linksOn, setLinksOn] = useState(false)
  const [detailsOn, setDetailsOn] = useState(false)
  return {
    search, setSearch, sort, setSort, dir, setDir, orphansOnly, setOrphansOnly, pendingOn, setPendingOn,
    ownHidden, setOwnHidden, descendants, setDescendants, linksOn, setLinksOn, detailsOn, setDetailsOn,
  }
}

// i18n-keys: sections.*, sec.notes.createTitle, sec.lists.createTitle, sec.projects.createTitle
// i18n-keys: sec.spaces.createTitle, sec.tasks.createTitle, sec.events.createTitle, sec.places.createTitle
// i18n-keys: sec.people.createTitle, sec.chats.createTitle, sec.tags.addTitle, ui.file.newFolder
// i18n-keys: sec.notes.newFolder, sec.lists.newFolder, sec.places.newFolder, sec.people.newFolder
// i18n-keys: sec.mail.newFolder, sec.chats.newFolder, sec.common.empty, sec.mail.empty
// i18n-keys: sec.common.notFound, sec.common.noOrphans
export function SectionPanel({ type, ...props }: SectionProps & { type: SectionType }) {
  const def = SECTION_DEFS[type]
  const { home = false, filter, host, pick, exclude, access, select, order = 0, hostRow } = props
  const { t } = useI18n()
  const client = useQueryClient()
  const s = useCardState(def)
  const scopeAll = useShowAllScope()
  const showAll = s.ownHidden || scopeAll
  const scope = host ? "host" : home ? "home" : "page"

  // With a host, its counts first tell whether there can be anything to read.
  const counts = useQuery({
    queryKey: queryKey("hostCounts", host?.id ?? ""),
    queryFn: () => readHostCounts(host!.id),
    enabled: !!host,
  })
  const hostCount = host && counts.data ? hostCountOf(def, counts.data) : undefined
  const skipRead = !!host && hostCount === 0 && !showAll
  // Hidden items are not counted, so showing them needs the read whatever the counts say.
  const mayRead = !host || showAll || (hostCount !== undefined && hostCount > 0)
  const read = useQuery({
    queryKey: host ? def.hostKey(host.id, showAll) : def.key(showAll),
    queryFn: () => (host ? def.readHost(host.id, showAll) : def.read(showAll)),
    enabled: mayRead,
    placeholderData: keepPreviousData,
  })
  const rows = skipRead ? NO_ROWS : (read.data ?? NO_ROWS)
  const answered = read.isSuccess
  const knownEmpty = !!host && (answered || skipRead)
  // On an item page: relation icons, unlink and link-directly on the rows, and the add button.
  const links = useHostLinks(type, host, rows)

  const hidden = useQuery({
    queryKey: queryKey("hidden"),
    queryFn: fetchHiddenIds,
    enabled: showAll,
    staleTime: 60_000,
  })

  const built = useMemo(() => build(def, rows, host), [def, rows, host])
  const allIds = useMemo(() => treeIds([...built.up, ...built.tree]), [built])
  const sortByUpdate = s.sort === "updated"
  const updated = useQuery({ ...updatedAtQuery(allIds), enabled: sortByUpdate && allIds.length > 0 })
  const search = effectiveSearch(s.search, filter)

  const { shown, up } = useMemo(() => {
    const cmp = s.sort ? nodeComparator(s.sort, s.dir, sortByUpdate ? (updated.data ?? {}) : {}) : null
    const sorted = cmp ? sortTree(built.tree, cmp) : built.tree
    const sortedUp = cmp ? sortTree(built.up, cmp) : built.up
    if (access || select) {
      const keep = (access ?? select)!.ids
      const base = search !== "" ? flatMatches(sorted, search, false) : sorted
      return { shown: reduceToIds(base, keep), up: [] }
    }
    if (!host) {
      const flat = search !== "" || s.orphansOnly
      return { shown: flat ? flatMatches(sorted, search, s.orphansOnly) : sorted, up: [] }
    }
    if (search !== "") return { shown: flatMatches([...sortedUp, ...sorted], search, false), up: [] }
    if (s.descendants) return { shown: sorted, up: sortedUp }
    const linked = flattenTree(built.tree)
      .filter((n) => n.rel_kind)
      .map((n) => ({ ...n, children: [] }))
    return { shown: cmp ? sortTree(linked, cmp) : linked, up: sortedUp }
  }, [built, s.sort, s.dir, s.orphansOnly, s.descendants, sortByUpdate, updated.data, access, select, host, search])

  const pendingCount = usePendingOfferCount(type, s.pendingOn && !host && !pick)
  const showsNothing = shown.length === 0 && up.length === 0
  const empty = cardIsEmpty({
    sharedCount: access ? shown.length : undefined,
    search,
    host: !!host,
    answered,
    rowCount: rows.length,
    knownEmpty,
    showsNothing,
    pendingOn: s.pendingOn,
    pendingCount,
  })

  // Creating: a plain item of the type, or a folder of the section.
  const [dialog, setDialog] = useState<"create" | "folder" | null>(null)
  const closeDialog = useCallback(() => setDialog(null), [])
  const folderInside =
    host && ((type === "place" && host.type === "place_folder") || (type === "chat" && host.type === "chat_folder"))
      ? host.id
      : null
  const plainCard = !host && !pick && !select && !access
  const createItemOfType = async (name: string) => {
    await createItem(type, name)
    await def.invalidate(client)
  }
  const createFolder = async (name: string) => {
    const folderType = def.folderType!
    // The files section keeps its folders at the top level.
    const id = type === "file" ? await createItem(folderType, name) : await createInContainer(folderType, name, folderInside)
    if (pick) pick(id, folderType)
    else await def.invalidate(client)
  }
  const addButtons: AddButton[] = []
  if (links?.addButton) addButtons.push(links.addButton)
  if (plainCard && def.createKey) {
    addButtons.push({ key: "create", label: t(def.createKey), icon: <AddOutlined fontSize="small" />, onClick: () => setDialog("create") })
  }
  if (def.newFolderKey && (plainCard || folderInside)) {
    addButtons.push({
      key: "folder",
      label: t(def.newFolderKey),
      icon: <CreateNewFolderOutlined fontSize="small" />,
      onClick: () => setDialog("folder"),
    })
  }

  // Controls.
  const filters: FilterToggle[] = []
  if (!host && def.controls !== "tags") {
    filters.push({ key: "orphans", label: t("sec.common.orphansOnly"), on: s.orphansOnly, toggle: () => s.setOrphansOnly((v) => !v) })
    filters.push({ key: "pending", label: t("sec.common.pending"), on: s.pendingOn, toggle: () => s.setPendingOn((v) => !v) })
  }
  const toggles: MoreToggle[] = []
  if (def.controls === "tags") {
    toggles.push({ key: "links", label: t("sec.common.conn"), icon: <LinkOutlined />, on: s.linksOn, toggle: () => s.setLinksOn((v) => !v) })
  } else if (def.controls !== "chats") {
    toggles.push({ key: "hidden", label: t("sec.common.hidden"), icon: <VisibilityOutlined />, on: s.ownHidden, toggle: () => s.setOwnHidden((v) => !v) })
    if (host && def.controls !== "events") {
      toggles.push({
        key: "descendants",
        label: t("sec.common.descendants"),
        icon: <AccountTreeOutlined />,
        on: s.descendants,
        toggle: () => s.setDescendants((v) => !v),
      })
    }
    toggles.push({ key: "links", label: t("misc.badges.connections"), icon: <LinkOutlined />, on: s.linksOn, toggle: () => s.setLinksOn((v) => !v) })
    toggles.push({ key: "details", label: t("misc.badges.details"), icon: <HistoryOutlined />, on: s.detailsOn, toggle: () => s.setDetailsOn((v) => !v) })
  }
  const controls: ReactNode[] = [
    <TextField
      key="search"
      size="small"
      placeholder={t("sec.common.searchPlaceholder")}
      value={s.search}
      onChange={(e) => s.setSearch(e.target.value)}
      slotProps={{ htmlInput: { "aria-label": t("sec.common.searchPlaceholder") } }}
      sx={{ width: { xs: 110, sm: 150 } }}
    />,
  ]
  if (def.controls !== "chats") {
    controls.push(
      <FilterSortMenu
        key="tune"
        filters={filters}
        sorts={def.controls === "events" ? [] : def.sorts}
        sort={s.sort}
        dir={s.dir}
        onSort={s.setSort}
        onDir={s.setDir}
      />,
    )
  }
  controls.push(<MoreMenu key="more" toggles={toggles} actions={[]} />)

  const badges = useMemo(() => ({ links: s.linksOn, details: s.detailsOn }), [s.linksOn, s.detailsOn])
  const waiting = host ? !knownEmpty : !answered
  const tree = (nodes: TreeNode[]) => (
    <ItemTree
      nodes={nodes}
      badges={badges}
      pick={pick}
      select={select}
      host={hostRow ?? links?.hostRow}
      exclude={exclude}
      tail={access?.tail}
      expandAll={!!host || !!select || !!access}
      hidden={showAll ? hidden.data : undefined}
    />
  )

  return (
    <SectionCard
      title={t(`sections.${type}`)}
      type={type}
      route={sectionOf(type)?.route}
      host={!!host}
      addButtons={addButtons}
      controls={controls}
      empty={empty}
      scope={scope}
      order={order}
    >
      {waiting ? (
        <Box sx={{ display: "flex", justifyContent: "center", py: 2 }}>
          <BrandSpinner size={22} />
        </Box>
      ) : (
        <>
          {s.pendingOn && !host && !pick && <PendingOffers type={type} />}
          {showsNothing ? (
            <Typography variant="body2" color="text.secondary" sx={{ px: 1, py: 1.5 }} data-empty-text>
              {t(emptyTextKey(search, s.orphansOnly, def.emptyKey))}
            </Typography>
          ) : (
            <SectionScrollBox>
              {up.length > 0 && (
                <>
                  {tree(up)}
                  <Divider sx={{ borderBottomWidth: 2 }} />
                </>
              )}
              {tree(shown)}
            </SectionScrollBox>
          )}
        </>
      )}
      {def.createKey && (
        <NameDialog
          open={dialog === "create"}
          onClose={closeDialog}
          title={t(def.createKey)}
          type={type}
          create={createItemOfType}
        />
      )}
      {def.newFolderKey && def.folderType && (
        <NameDialog
          open={dialog === "folder"}
          onClose={closeDialog}
          title={t(def.newFolderKey)}
          type={def.folderType}
          create={createFolder}
        />
      )}
      {links?.dialogs}
    </SectionCard>
  )
}
