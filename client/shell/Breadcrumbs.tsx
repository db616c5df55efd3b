import EditOutlined from "@mui/icons-material/EditOutlined"
import VisibilityOutlined from "@mui/icons-material/VisibilityOutlined"
import Box from "@mui/material/Box"
import ButtonBase from "@mui/material/ButtonBase"
import IconButton from "@mui/material/IconButton"
import Tooltip from "@mui/material/Tooltip"
import { Fragment } from "react"
import { Link } from "react-router"
import { useI18n } from "../i18n"
import type { Crumb, Header } from "./HeaderProvider"

const BRAND = "kelvoria"

/** The crumbs the bar draws: the brand crumb is the bar's own brand button. */
export function visibleCrumbs(header: Header | null): Crumb[] {
  return header ? header.crumbs.filter((c) => c.label !== BRAND) : []
}

const caseOf = (c: Crumb) => (c.raw ? "none" : "lowercase")

export function Breadcrumbs({ header }: { header: Header | null }) {
  const { t } = useI18n()
  const crumbs = visibleCrumbs(header)
  if (!header || crumbs.length === 0) return <Box sx={{ flex: 1, minWidth: 0 }} />
  const last = crumbs.length - 1
  return (
    <Box
      component="nav"
      data-testid="breadcrumbs"
      sx={{
        flex: 1,
        minWidth: 0,
        display: "flex",
        alignItems: "center",
        overflow: "hidden",
        whiteSpace: "nowrap",
        fontWeight: 700,
        fontSize: "1.2rem",
        letterSpacing: "-0.01em",
        lineHeight: 1.2,
        gap: "0.3em",
      }}
    >
      <Box component="span" sx={{ color: "text.secondary" }}>
        /
      </Box>
      {crumbs.map((c, i) => (
        <Fragment key={i}>
          {i > 0 && (
            <Box component="span" sx={{ color: "text.secondary" }}>
              /
            </Box>
          )}
          {i < last && c.to ? (
            <ButtonBase
              component={Link}
              to={c.to}
              sx={{
                font: "inherit",
                color: "inherit",
                textTransform: caseOf(c),
                flexShrink: 0,
                "&:hover": { textDecoration: "underline" },
              }}
            >
              {c.label}
            </ButtonBase>
          ) : (
            <Box
              component="span"
              sx={{
                color: i < last ? "text.secondary" : "text.primary",
                textTransform: caseOf(c),
                overflow: i === last ? "hidden" : undefined,
                textOverflow: "ellipsis",
                flexShrink: i === last ? 1 : 0,
                minWidth: 0,
              }}
            >
              {c.label}
            </Box>
          )}
        </Fragment>
      ))}
      {header.onEdit && (
        <Tooltip title={t("common.edit")}>
          <IconButton size="small" aria-label={t("common.edit")} onClick={header.onEdit}>
            <EditOutlined fontSize="small" />
          </IconButton>
        </Tooltip>
      )}
      {header.onHide && (
        <Tooltip title={t("nav.toHide")}>
          <IconButton size="small" aria-label={t("nav.toHide")} onClick={header.onHide}>
            <VisibilityOutlined fontSize="small" />
          </IconButton>
        </Tooltip>
      )}
    </Box>
  )
}
