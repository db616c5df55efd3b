// A card's search field, filter-and-sort menu and "More" toggles, by the
// section's control set.
import AccountTreeOutlined from "@mui/icons-material/AccountTreeOutlined"
import HistoryOutlined from "@mui/icons-material/HistoryOutlined"
import LinkOutlined from "@mui/icons-material/LinkOutlined"
import VisibilityOutlined from "@mui/icons-material/VisibilityOutlined"
import TextField from "@mui/material/TextField"
import type { ReactNode } from "react"
import type { SectionSpec } from "../registry"
import { FilterSortMenu, type FilterToggle } from "./FilterSortMenu"
import { MoreMenu, type MoreAction, type MoreToggle } from "./MoreMenu"
import type { CardState } from "./useCardView"

export function cardControls(
  spec: SectionSpec,
  s: CardState,
  onHost: boolean,
  t: (key: string) => string,
  actions: MoreAction[] = [],
): ReactNode[] {
  const filters: FilterToggle[] = []
  if (!onHost && spec.controls !== "tags") {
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
  const toggles: MoreToggle[] = []
  if (spec.controls === "tags") {
    toggles.push({
      key: "links",
      label: t("sec.common.conn"),
      icon: <LinkOutlined />,
      on: s.linksOn,
      toggle: () => s.setLinksOn((v) => !v),
    })
  } else if (spec.controls !== "chats") {
    toggles.push({
      key: "hidden",
      label: t("sec.common.hidden"),
      icon: <VisibilityOutlined />,
      on: s.ownHidden,
      toggle: () => s.setOwnHidden((v) => !v),
    })
    if (onHost && spec.controls !== "events") {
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
  if (spec.controls !== "chats") {
    controls.push(
      <FilterSortMenu
        key="tune"
        filters={filters}
        sorts={spec.controls === "events" ? [] : [...spec.sorts]}
        sort={s.sort}
        dir={s.dir}
        onSort={s.setSort}
        onDir={s.setDir}
      />,
    )
  }
  controls.push(<MoreMenu key="more" toggles={toggles} actions={actions} />)
  return controls
}
