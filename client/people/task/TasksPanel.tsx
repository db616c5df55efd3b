// The tasks card: the section page, the home page's card, a host page's
// panel and the picker of the add dialog. It draws the shared card and tree
// with task rows, orders them by urgency unless another sort is chosen, and
// adds the due-soon and high-priority filters.
import AddOutlined from "@mui/icons-material/AddOutlined"
import AccountTreeOutlined from "@mui/icons-material/AccountTreeOutlined"
import HistoryOutlined from "@mui/icons-material/HistoryOutlined"
import LinkOutlined from "@mui/icons-material/LinkOutlined"
import VisibilityOutlined from "@mui/icons-material/VisibilityOutlined"
import TextField from "@mui/material/TextField"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useCallback, useMemo, useState, type ReactNode } from "react"
import { updatedAtQuery } from "../../data/queries"
import { isProcedureReady } from "../../data/pendingProcedures"
import type { TreeNode } from "../../data/trees"
import { useI18n } from "../../i18n"
import { useHostLinks } from "../../items/links/useHostLinks"
import { sectionType, useReadsAheadSince } from "../../items/registry"
import { FilterSortMenu, type FilterToggle } from "../../items/sections/FilterSortMenu"
import { ItemTree } from "../../items/sections/ItemTree"
import { MoreMenu, type MoreToggle } from "../../items/sections/MoreMenu"
import { PendingOffers } from "../../items/sections/pendingOffers"
import { SectionCard, type AddButton } from "../../items/sections/SectionCard"
import type { SectionProps } from "../../items/sections/sectionProps"
import { useShowAllScope } from "../../items/sections/ShowAllScope"
import {
  cardIsEmpty,
  effectiveSearch,
  flattenTree,
  matchesSearch,
  nodeComparator,
  reduceToIds,
  sortTree,
} from "../../items/sections/treeView"
import { useCardState } from "../../items/sections/useCardView"
import { useSectionRows } from "../../items/sections/useSectionRows"
import { useSession } from "../../session/SessionProvider"
import { invalidateTaskLists, pendingTasksQuery, taskAssigneesQuery } from "./taskCalls"
import { TaskCreateDialog } from "./TaskCreateDialog"
import { TaskLine, TaskLineScope, TaskStatusMenu, type StatusMenuState } from "./TaskLine"
import { buildTaskForest, isDueSoon, isHighPriority, splitTaskHost, type TaskNode, type TaskRowData } from "./taskTree"
import { SectionBody } from "../../items/sections/SectionBody"

const NO_IDS: readonly string[] = []

interface Filters {
  search: string
  orphansOnly: boolean
  dueSoon: boolean
  important: boolean
  now: number
}

/** The flat list a filtering card shows: every node once, childless, that passes every filter. */
export function filterTasks(nodes: readonly TaskNode[], f: Filters): TaskNode[] {
  return (flattenTree(nodes) as TaskNode[])
    .filter(
      (n) =>
        matchesSearch(n.title, f.search) &&
        (!f.orphansOnly || n.is_orphan) &&
        (!f.dueSoon || isDueSoon(n, f.now)) &&
        (!f.important || isHighPriority(n)),
    )
    .map((n) => (n.children.length === 0 ? n : { ...n, children: [] }))
}

/** What a card that shows nothing says, checked in this order. */
export function emptyTaskText(search: string, dueSoon: boolean, important: boolean, orphansOnly: boolean): string {
  if (search !== "") return "sec.common.notFound"
  if (dueSoon) return "sec.tasks.noBurning"
  if (important) return "sec.tasks.noImportant"
  if (orphansOnly) return "sec.common.noOrphans"
  return "sec.common.empty"
}

export function TasksPanel(props: SectionProps) {
  const type = sectionType("task")
  if (!type) throw new Error("no section for task")
  const spec = type.section
  const { home = false, filter, host, pick, exclude, access, select, order = 0, hostRow } = props
  const { t } = useI18n()
  const client = useQueryClient()
  const { session } = useSession()
  const s = useCardState(spec)
  const [dueSoon, setDueSoon] = useState(false)
  const [important, setImportant] = useState(false)
  const [creating, setCreating] = useState(false)
  const [menu, setMenu] = useState<StatusMenuState | null>(null)
  const scopeAll = useShowAllScope()
  const showAll = s.ownHidden || scopeAll
  const scope = host ? "host" : home ? "home" : "page"
  const plainCard = !host && !pick && !select && !access
  const aheadSince = useReadsAheadSince()
  const { rows, answered, knownEmpty, hidden } = useSectionRows("task", host, showAll, plainCard ? aheadSince : null)
  const links = useHostLinks("task", host, rows, (p) => <TasksPanel {...p} />)
  const taskRows = rows as unknown as TaskRowData[]

  const built = useMemo(
    () => (host ? splitTaskHost(taskRows, host.type) : { down: buildTaskForest(taskRows), up: [] }),
    [taskRows, host],
  )
  const allIds = useMemo(() => [...new Set(taskRows.map((r) => r.id))], [taskRows])
  const byUpdate = s.sort === "updated"
  const updated = useQuery({ ...updatedAtQuery(allIds), enabled: byUpdate && allIds.length > 0 })
  const search = effectiveSearch(s.search, filter)
  const orphansOnly = !host && s.orphansOnly
  const filtering = search !== "" || dueSoon || important || orphansOnly
  const keep = (access ?? select)?.ids

  const { shown, up } = useMemo(() => {
    // The reads come in urgency order; another sort applies at every level.
    const cmp =
      s.sort && s.sort !== "urgency" ? nodeComparator(s.sort, s.dir, byUpdate ? (updated.data ?? {}) : {}) : null
    const sort = (nodes: TaskNode[]) => (cmp ? (sortTree(nodes, cmp) as TaskNode[]) : nodes)
    const down = sort(built.down)
    const above = sort(built.up)
    const linkedOnly = host && !s.descendants
    const direct = linkedOnly
      ? sort((flattenTree(built.down) as TaskNode[]).filter((n) => n.rel_kind).map((n) => ({ ...n, children: [] })))
      : down
    let shownNodes: TaskNode[]
    let upNodes: TaskNode[] = above
    if (filtering) {
      shownNodes = filterTasks([...above, ...direct], { search, orphansOnly, dueSoon, important, now: Date.now() })
      upNodes = []
    } else {
      shownNodes = direct
    }
    if (keep) return { shown: reduceToIds(shownNodes, keep) as TaskNode[], up: [] as TaskNode[] }
    return { shown: shownNodes, up: upNodes }
  }, [
    built,
    s.sort,
    s.dir,
    s.descendants,
    byUpdate,
    updated.data,
    host,
    filtering,
    search,
    orphansOnly,
    dueSoon,
    important,
    keep,
  ])

  const pendingQuery = useQuery({ ...pendingTasksQuery(), enabled: isProcedureReady("my_pending_task_ids") })
  const assigneeIds = allIds.length > 0 && isProcedureReady("assignees_of_tasks") ? allIds : NO_IDS
  const assignees = useQuery({ ...taskAssigneesQuery(assigneeIds), enabled: assigneeIds.length > 0 })
  const openMenu = useCallback((node: TaskNode, x: number, y: number) => setMenu({ node, x, y }), [])
  const lineScope = useMemo(
    () => ({
      pending: pendingQuery.data ?? new Set<string>(),
      assignees: assignees.data ?? {},
      me: session?.user.id ?? null,
      picking: !!pick,
      showLevel: !pick && !select,
      now: Date.now(),
      openMenu,
    }),
    [pendingQuery.data, assignees.data, session, pick, select, openMenu],
  )

  const showsNothing = shown.length === 0 && up.length === 0
  // The card is empty by its tasks alone, whatever offers wait.
  const empty = cardIsEmpty({
    sharedCount: access ? shown.length : undefined,
    search,
    host: !!host,
    answered,
    rowCount: rows.length,
    knownEmpty,
    showsNothing,
    pendingOn: false,
    pendingCount: 0,
  })

  const addButtons: AddButton[] = []
  if (links?.addButton) addButtons.push(links.addButton)
  else if (!host && !access && !select && isProcedureReady("create_task")) {
    addButtons.push({
      key: "create",
      label: t(pick ? "sec.tasks.createTitle" : "sec.tasks.addTitle"),
      icon: <AddOutlined fontSize="small" />,
      onClick: () => setCreating(true),
    })
  }

  const filters: FilterToggle[] = []
  if (!host && !pick) {
    filters.push({
      key: "orphans",
      label: t("sec.common.orphansOnly"),
      on: s.orphansOnly,
      toggle: () => s.setOrphansOnly((v) => !v),
    })
    filters.push({
      key: "pending",
      label: t("sec.common.pending"),
      on: s.pendingOn,
      toggle: () => s.setPendingOn((v) => !v),
    })
  }
  filters.push({
    key: "burning",
    label: t("sec.tasks.filterBurning"),
    on: dueSoon,
    toggle: () => setDueSoon((v) => !v),
  })
  filters.push({
    key: "important",
    label: t("sec.tasks.filterImportant"),
    on: important,
    toggle: () => setImportant((v) => !v),
  })
  const toggles: MoreToggle[] = []
  if (!filtering) {
    toggles.push({
      key: "hidden",
      label: t("sec.common.hidden"),
      icon: <VisibilityOutlined />,
      on: s.ownHidden,
      toggle: () => s.setOwnHidden((v) => !v),
    })
  }
  if (host) {
    toggles.push({
      key: "descendants",
      label: t("sec.common.descendants"),
      icon: <AccountTreeOutlined />,
      on: s.descendants,
      toggle: () => s.setDescendants((v) => !v),
    })
  }
  toggles.push({
    key: "links",
    label: t("misc.badges.connections"),
    icon: <LinkOutlined />,
    on: s.linksOn,
    toggle: () => s.setLinksOn((v) => !v),
  })
  toggles.push({
    key: "details",
    label: t("misc.badges.details"),
    icon: <HistoryOutlined />,
    on: s.detailsOn,
    toggle: () => s.setDetailsOn((v) => !v),
  })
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
    <FilterSortMenu
      key="tune"
      filters={filters}
      sorts={[...spec.sorts]}
      sort={s.sort}
      dir={s.dir}
      onSort={s.setSort}
      onDir={s.setDir}
    />,
    <MoreMenu key="more" toggles={toggles} actions={[]} />,
  ]

  const badges = useMemo(() => ({ links: s.linksOn, details: s.detailsOn }), [s.linksOn, s.detailsOn])
  const renderRow = useCallback(
    (node: TreeNode, _depth: number, secondLine: string | null) => (
      <TaskLine node={node as TaskNode} secondLine={secondLine} />
    ),
    [],
  )
  const tree = (nodes: TaskNode[]) => (
    <ItemTree
      nodes={nodes}
      badges={badges}
      pick={pick}
      select={select}
      host={hostRow ?? links?.hostRow}
      exclude={exclude}
      tail={access?.tail}
      expandAll={!!host || !!select || !!access}
      hidden={hidden}
      renderRow={renderRow}
    />
  )
  const waiting = host ? !knownEmpty : !answered

  return (
    <SectionCard
      title={t(type.nav.labelKey)}
      type="task"
      route={type.nav.route}
      host={!!host}
      addButtons={addButtons}
      controls={controls}
      empty={empty}
      scope={scope}
      order={order}
    >
      <TaskLineScope.Provider value={lineScope}>
        <SectionBody
          waiting={waiting}
          pending={s.pendingOn && !host && !pick && <PendingOffers type="task" />}
          emptyText={showsNothing ? t(emptyTaskText(search, dueSoon, important, orphansOnly)) : null}
          up={up}
          shown={shown}
          tree={tree}
        />
      </TaskLineScope.Provider>
      {creating && (
        <TaskCreateDialog
          onClose={() => setCreating(false)}
          onCreated={(id) => {
            if (pick) pick(id, "task")
            else void invalidateTaskLists(client)
          }}
        />
      )}
      {menu && <TaskStatusMenu at={menu} onClose={() => setMenu(null)} />}
      {links?.dialogs}
    </SectionCard>
  )
}

export default TasksPanel
