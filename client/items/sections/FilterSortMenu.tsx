import ArrowDownwardOutlined from "@mui/icons-material/ArrowDownwardOutlined"
import ArrowUpwardOutlined from "@mui/icons-material/ArrowUpwardOutlined"
import CheckOutlined from "@mui/icons-material/CheckOutlined"
import TuneOutlined from "@mui/icons-material/TuneOutlined"
import Checkbox from "@mui/material/Checkbox"
import IconButton from "@mui/material/IconButton"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListItemText from "@mui/material/ListItemText"
import ListSubheader from "@mui/material/ListSubheader"
import Menu from "@mui/material/Menu"
import MenuItem from "@mui/material/MenuItem"
import Tooltip from "@mui/material/Tooltip"
import { useState } from "react"
import { useI18n } from "../../i18n"
import type { SortDir, SortField } from "./treeView"

export interface FilterToggle {
  key: string
  label: string
  on: boolean
  toggle: () => void
}

export interface FilterSortMenuProps {
  filters: FilterToggle[]
  sorts: SortField[]
  sort: SortField | null
  dir: SortDir
  onSort: (field: SortField) => void
  onDir: (dir: SortDir) => void
}

// i18n-keys: sec.sort.*
export function sortLabelKey(field: SortField): string {
  return `sec.sort.${field}`
}

/** The "Tune" button: the card's filters and its sorting. */
export function FilterSortMenu({ filters, sorts, sort, dir, onSort, onDir }: FilterSortMenuProps) {
  const { t } = useI18n()
  const [anchor, setAnchor] = useState<HTMLElement | null>(null)
  if (filters.length === 0 && sorts.length === 0) return null
  const close = () => setAnchor(null)
  return (
    <>
      <Tooltip title={t("ui.sort.filterAndSort")}>
        <IconButton size="small" aria-label={t("ui.sort.filterAndSort")} onClick={(e) => setAnchor(e.currentTarget)}>
          <TuneOutlined fontSize="small" />
        </IconButton>
      </Tooltip>
      <Menu anchorEl={anchor} open={anchor !== null} onClose={close} slotProps={{ paper: { sx: { maxWidth: 280 } } }}>
        {filters.length > 0 && <ListSubheader>{t("ui.sort.filters")}</ListSubheader>}
        {filters.map((f) => (
          <MenuItem key={f.key} dense onClick={f.toggle} role="menuitemcheckbox" aria-checked={f.on}>
            <ListItemIcon>
              <Checkbox size="small" edge="start" checked={f.on} tabIndex={-1} disableRipple sx={{ p: 0 }} />
            </ListItemIcon>
            <ListItemText>{f.label}</ListItemText>
          </MenuItem>
        ))}
        {sorts.length > 0 && <ListSubheader>{t("ui.sort.title")}</ListSubheader>}
        {sorts.length > 0 && (
          <MenuItem dense onClick={() => onDir(dir === "asc" ? "desc" : "asc")} data-sort-dir={dir}>
            <ListItemIcon>
              {dir === "asc" ? <ArrowUpwardOutlined fontSize="small" /> : <ArrowDownwardOutlined fontSize="small" />}
            </ListItemIcon>
            <ListItemText>{t(dir === "asc" ? "ui.sort.asc" : "ui.sort.desc")}</ListItemText>
          </MenuItem>
        )}
        {sorts.map((s) => (
          <MenuItem
            key={s}
            dense
            selected={s === sort}
            onClick={() => {
              onSort(s)
              close()
            }}
          >
            <ListItemIcon>{s === sort ? <CheckOutlined fontSize="small" /> : null}</ListItemIcon>
            <ListItemText>{t(sortLabelKey(s))}</ListItemText>
          </MenuItem>
        ))}
      </Menu>
    </>
  )
}
