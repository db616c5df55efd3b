// The places card: the shared section card with a category filter, place rows
// that show their category and whether they have a point, and an overview map
// of the listed places below the list.
import GpsFixedOutlined from "@mui/icons-material/GpsFixedOutlined"
import GpsNotFixedOutlined from "@mui/icons-material/GpsNotFixedOutlined"
import ExpandLess from "@mui/icons-material/ExpandLess"
import ExpandMore from "@mui/icons-material/ExpandMore"
import Box from "@mui/material/Box"
import ButtonBase from "@mui/material/ButtonBase"
import MenuItem from "@mui/material/MenuItem"
import Paper from "@mui/material/Paper"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { lazy, Suspense, useCallback, useMemo, useRef, useState } from "react"
import { useNavigate } from "react-router"
import type { TreeNode } from "../../data/trees"
import { useI18n } from "../../i18n"
import { useHostLinks } from "../../items/links/useHostLinks"
import { sectionType, useReadsAheadSince } from "../../items/registry"
import { cardControls } from "../../items/sections/cardControls"
import { ChangeMarkers } from "../../items/sections/ChangeMarkers"
import { ClampedTitle } from "../../items/sections/ClampedTitle"
import { ItemTree } from "../../items/sections/ItemTree"
import { PendingOffers } from "../../items/sections/pendingOffers"
import { LevelBadge } from "../../items/sections/RowBadges"
import { SectionCard, type AddButton } from "../../items/sections/SectionCard"
import type { SectionProps } from "../../items/sections/sectionProps"
import { useShowAllScope } from "../../items/sections/ShowAllScope"
import { emptyTextKey } from "../../items/sections/treeView"
import { useCardState, useCardView } from "../../items/sections/useCardView"
import { useCreateButtons } from "../../items/sections/useCreateButtons"
import { useSectionRows } from "../../items/sections/useSectionRows"
import { CategoryIcon, categoryLabel } from "./categories"
import { categoryCounts, mapPoints, placeInfo, withCategory, type MapPoint, type PlaceInfo } from "./placeRows"
import { SectionBody } from "../../items/sections/SectionBody"
import { useCardEmptiness } from "../../items/sections/useCardEmptiness"

const OverviewMap = lazy(() => import("./OverviewMap"))
const MAP_HEIGHT = 380

function PlaceLine({ node, info, showLevel }: { node: TreeNode; info: PlaceInfo | undefined; showLevel: boolean }) {
  const { t } = useI18n()
  const located = info?.lat != null && info.lng != null
  return (
    <Box sx={{ display: "flex", alignItems: "center", gap: 1, minWidth: 0, flex: 1 }} data-place-row>
      <span className="kv-icons">
        <CategoryIcon category={info?.category ?? "other"} fontSize="small" color="action" />
        {showLevel && <LevelBadge id={node.id} level={node.my_level} />}
      </span>
      <div className="kv-main">
        <div className="kv-titleline">
          <ChangeMarkers id={node.id} />
          <ClampedTitle text={node.title ? node.title : t("sec.common.noName")} dim={!node.title} />
        </div>
      </div>
      <Tooltip title={t(located ? "sec.places.hasCoords" : "sec.places.noCoords")}>
        {located ? (
          <GpsFixedOutlined fontSize="small" color="secondary" data-coords="set" />
        ) : (
          <GpsNotFixedOutlined fontSize="small" color="disabled" data-coords="unset" />
        )}
      </Tooltip>
    </Box>
  )
}

function OverviewCard({ points }: { points: MapPoint[] }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const [open, setOpen] = useState(false)
  const [width, setWidth] = useState<number | null>(null)
  const measure = useRef<HTMLDivElement>(null)
  const toggle = () => {
    if (!open && width === null) setWidth(measure.current?.clientWidth || 600)
    setOpen((o) => !o)
  }
  return (
    <Paper variant="outlined" sx={{ m: 1 }} data-testid="places-overview" ref={measure}>
      <ButtonBase
        onClick={toggle}
        aria-expanded={open}
        sx={{ width: "100%", justifyContent: "space-between", px: 1.5, py: 1 }}
      >
        <Typography variant="subtitle2">{t("sec.places.map")}</Typography>
        {open ? <ExpandLess fontSize="small" /> : <ExpandMore fontSize="small" />}
      </ButtonBase>
      {open && width !== null && (
        <Box sx={{ px: 1.5, pb: 1.5 }}>
          <Box
            sx={{
              height: MAP_HEIGHT,
              borderRadius: 2,
              overflow: "hidden",
              border: 1,
              borderColor: "divider",
              position: "relative",
              zIndex: 0,
            }}
          >
            <Suspense fallback={null}>
              <OverviewMap
                points={points}
                width={width}
                height={MAP_HEIGHT}
                untitled={t("ui.common.untitled")}
                onOpen={(id) => void navigate(`/item/${id}`)}
              />
            </Suspense>
          </Box>
        </Box>
      )}
    </Paper>
  )
}

// i18n-keys: sections.*, sec.common.empty, sec.common.notFound, sec.common.noOrphans
export default function PlacesPanel(props: SectionProps) {
  const type = sectionType("place")!
  const spec = type.section
  const { home = false, filter, host, pick, exclude, access, select, order = 0, hostRow } = props
  const { t } = useI18n()
  const s = useCardState(spec)
  const scopeAll = useShowAllScope()
  const showAll = s.ownHidden || scopeAll
  const scope = host ? "host" : home ? "home" : "page"
  const [category, setCategory] = useState("all")

  const plainCard = !host && !pick && !select && !access
  const aheadSince = useReadsAheadSince()
  const { rows, answered, knownEmpty, hidden } = useSectionRows("place", host, showAll, plainCard ? aheadSince : null)
  const links = useHostLinks("place", host, rows, (p) => <PlacesPanel {...p} />)
  const keep = (access ?? select)?.ids
  const view = useCardView(s, { type: "place", spec, rows, host, filter, keep })
  const info = useMemo(() => placeInfo(rows), [rows])
  const shown = useMemo(() => withCategory(view.shown, info, category), [view.shown, info, category])
  const up = category === "all" ? view.up : []
  const search = view.search

  const { showsNothing, empty } = useCardEmptiness("place", {
    host,
    pick,
    access,
    search: search || (category !== "all" ? category : ""),
    answered,
    knownEmpty,
    rowCount: rows.length,
    shown,
    up,
    pendingOn: s.pendingOn,
  })

  const create = useCreateButtons({ type, host, plainCard, pick })
  const addButtons: AddButton[] = links?.addButton ? [links.addButton, ...create.buttons] : create.buttons
  const counts = categoryCounts(info, category)
  const categoryFilter = plainCard && (
    <TextField
      key="category"
      select
      size="small"
      value={category}
      onChange={(e) => setCategory(e.target.value)}
      slotProps={{
        select: {
          SelectDisplayProps: { "aria-label": t("ed.place.category") },
          renderValue: (v) =>
            v === "all" ? (
              t("sec.places.allCategories")
            ) : (
              <Box sx={{ display: "flex", alignItems: "center", gap: 0.75 }}>
                <CategoryIcon category={String(v)} fontSize="small" />
                {categoryLabel(t, String(v))}
              </Box>
            ),
        },
      }}
      sx={{ minWidth: 150 }}
    >
      <MenuItem value="all">{t("sec.places.allCategoriesCount", { count: info.size })}</MenuItem>
      {counts.map(([c, n]) => (
        <MenuItem key={c} value={c} sx={{ gap: 1 }}>
          <CategoryIcon category={c} fontSize="small" />
          {`${categoryLabel(t, c)} (${n})`}
        </MenuItem>
      ))}
    </TextField>
  )
  const controls = [...(categoryFilter ? [categoryFilter] : []), ...cardControls(spec, s, !!host, t)]

  const showLevel = !pick && !select
  const renderRow = useCallback(
    (node: TreeNode) => <PlaceLine node={node} info={info.get(node.id)} showLevel={showLevel} />,
    [info, showLevel],
  )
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
      hidden={hidden}
      renderRow={renderRow}
    />
  )
  // The whole tree, or the flat list when a search, the orphans filter or a category narrows it.
  const points = useMemo(
    () => mapPoints(search !== "" || s.orphansOnly || category !== "all" ? shown : view.shown, info),
    [search, s.orphansOnly, category, shown, view.shown, info],
  )

  return (
    <SectionCard
      title={t(type.nav.labelKey)}
      type="place"
      route={type.nav.route}
      host={!!host}
      addButtons={addButtons}
      controls={controls}
      empty={empty}
      scope={scope}
      order={order}
    >
      <SectionBody
        waiting={waiting}
        pending={s.pendingOn && !host && !pick && <PendingOffers type="place" />}
        emptyText={showsNothing ? t(emptyTextKey(search, s.orphansOnly, spec.emptyKey)) : null}
        up={up}
        shown={shown}
        tree={tree}
        after={plainCard && points.length > 0 && <OverviewCard points={points} />}
      />
      {create.dialogs}
      {links?.dialogs}
    </SectionCard>
  )
}
