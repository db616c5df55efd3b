import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import Link from "@mui/material/Link"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useTheme } from "@mui/material/styles"
import useMediaQuery from "@mui/material/useMediaQuery"
import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode } from "react"
import { Link as RouterLink } from "react-router"
import { TypeIcon } from "../registry/TypeIcon"
import { useInDialog } from "../../shell/AppDialog"
import { BAR_HEIGHT, SAFE_TOP } from "../../shell/layoutSizes"
import { useEmptyStrip } from "./EmptyStripHost"

export interface AddButton {
  key: string
  label: string
  icon: ReactNode
  onClick: () => void
}

export type CardScope = "host" | "home" | "page"

export interface SectionCardProps {
  title: string
  type: string
  /** The section page; the title links there outside host mode. */
  route?: string
  host?: boolean
  addButtons?: AddButton[]
  /** The search field first, then the menus. */
  controls?: ReactNode[]
  empty?: boolean
  scope: CardScope
  /** Position among the cards of the page, for the order of the chips. */
  order?: number
  children?: ReactNode
}

/** Whether the header has scrolled up against the application bar. */
function useStuck(enabled: boolean, top: number) {
  const sentinel = useRef<HTMLDivElement>(null)
  const [stuck, setStuck] = useState(false)
  useEffect(() => {
    const el = sentinel.current
    if (!enabled || !el || typeof IntersectionObserver === "undefined") return
    const io = new IntersectionObserver(
      ([entry]) => {
        if (!entry) return
        setStuck(!entry.isIntersecting && entry.boundingClientRect.top < top + 1)
      },
      { rootMargin: `-${top + 1}px 0px 0px 0px`, threshold: [0, 1] },
    )
    io.observe(el)
    return () => io.disconnect()
  }, [enabled, top])
  return { sentinel, stuck: enabled && stuck }
}

/** Registers the card's chip in the page's strip while the card is empty. */
function useChip(active: boolean, type: string, title: string, order: number, buttons: AddButton[]) {
  const strip = useEmptyStrip()
  const id = useId()
  const latest = useRef(buttons)
  latest.current = buttons
  const signature = buttons.map((b) => `${b.key}:${b.label}`).join("|")
  const put = strip?.put
  const drop = strip?.drop
  useLayoutEffect(() => {
    if (!put || !drop) return
    if (!active) {
      drop(id)
      return
    }
    put({
      id,
      order,
      type,
      title,
      buttons: latest.current.map(({ key, label, icon }) => ({ key, label, icon })),
      press: (i) => latest.current[i]?.onClick(),
    })
  }, [active, type, title, order, signature, put, drop, id])
  useLayoutEffect(() => () => drop?.(id), [drop, id])
}

/** The frame of every section list and panel. */
export function SectionCard({
  title,
  type,
  route,
  host = false,
  addButtons = [],
  controls = [],
  empty = false,
  scope,
  order = 0,
  children,
}: SectionCardProps) {
  const theme = useTheme()
  const wide = useMediaQuery(theme.breakpoints.up("sm"), { noSsr: true })
  const inDialog = useInDialog()
  const sticky = !inDialog
  const { sentinel, stuck } = useStuck(sticky, wide ? BAR_HEIGHT.sm : BAR_HEIGHT.xs)
  const hasButtons = addButtons.length > 0
  // Cards inside a dialog keep their chips out of the page's strip below it.
  useChip(empty && hasButtons && !inDialog, type, title, order, addButtons)

  // The title keeps its room; in a narrow card the controls wrap below it.
  const heading = (
    <Box sx={{ display: "flex", alignItems: "center", gap: 1, flex: "0 1 auto", minWidth: "min(100%, 7em)" }}>
      <TypeIcon type={type} fontSize="small" color="action" />
      <Typography variant="subtitle1" component="h2" noWrap sx={{ fontWeight: 600 }}>
        {!host && route ? (
          <Link component={RouterLink} to={route} underline="hover" color="inherit">
            {title}
          </Link>
        ) : (
          title
        )}
      </Typography>
    </Box>
  )

  const buttons = hasButtons ? (
    <Box sx={{ display: "flex", alignItems: "center" }}>
      {addButtons.map((b) => (
        <Tooltip key={b.key} title={b.label}>
          <IconButton size="small" aria-label={b.label} onClick={b.onClick} data-add={b.key}>
            {b.icon}
          </IconButton>
        </Tooltip>
      ))}
    </Box>
  ) : null

  const [firstControl, ...otherControls] = controls

  return (
    <Paper
      variant="outlined"
      data-section={type}
      data-scope={scope}
      data-empty={empty ? "true" : undefined}
      sx={{ display: empty ? "none" : "block", overflow: "visible", minWidth: 0 }}
    >
      <div ref={sentinel} />
      <Box
        data-card-header
        sx={{
          px: 1.5,
          py: 0.5,
          bgcolor: "background.paper",
          borderTopLeftRadius: "inherit",
          borderTopRightRadius: "inherit",
          borderBottom: 1,
          borderColor: stuck ? "divider" : "transparent",
          ...(sticky
            ? {
                position: "sticky",
                top: { xs: `calc(${SAFE_TOP} + ${BAR_HEIGHT.xs}px)`, sm: `calc(${SAFE_TOP} + ${BAR_HEIGHT.sm}px)` },
                zIndex: 2,
              }
            : {}),
        }}
      >
        <Box sx={{ display: "flex", alignItems: "center", flexWrap: "wrap", columnGap: 0.5, minHeight: 44 }}>
          {heading}
          {host && buttons}
          <Box sx={{ flex: 1 }} />
          <Box sx={{ display: "flex", alignItems: "center", gap: 0.5, ml: "auto" }}>
            {wide && controls}
            {!host && buttons}
          </Box>
        </Box>
        {!wide && controls.length > 0 && (
          <Box sx={{ display: "flex", alignItems: "center", gap: 0.5, pb: 0.5, "& > :first-of-type": { flex: 1 } }}>
            {firstControl}
            {otherControls}
          </Box>
        )}
      </Box>
      <Box sx={{ px: 0.5, pb: 0.5 }}>{children}</Box>
    </Paper>
  )
}
