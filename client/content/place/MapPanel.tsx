// The collapsible "Map" card of the place form; the map itself loads on first opening.
import ExpandLess from "@mui/icons-material/ExpandLess"
import ExpandMore from "@mui/icons-material/ExpandMore"
import Box from "@mui/material/Box"
import ButtonBase from "@mui/material/ButtonBase"
import CircularProgress from "@mui/material/CircularProgress"
import Paper from "@mui/material/Paper"
import Typography from "@mui/material/Typography"
import { useTheme } from "@mui/material/styles"
import { lazy, Suspense, useState } from "react"
import { useI18n } from "../../i18n"
import type { MapView } from "./placeForm"

const PlaceMap = lazy(() => import("./PlaceMap"))

export interface MapPanelProps {
  initiallyOpen: boolean
  view: MapView
  point: { lat: number; lng: number } | null
  onPoint: (lat: number, lng: number) => void
  onView: (view: MapView) => void
}

export function MapPanel({ initiallyOpen, view, point, onPoint, onView }: MapPanelProps) {
  const { t } = useI18n()
  const theme = useTheme()
  const [open, setOpen] = useState(initiallyOpen)
  return (
    <Paper variant="outlined" sx={{ mt: 1.5 }} data-testid="place-map-panel">
      <ButtonBase
        onClick={() => setOpen((o) => !o)}
        aria-expanded={open}
        sx={{ width: "100%", justifyContent: "space-between", px: 1.5, py: 1 }}
      >
        <Typography variant="subtitle2">{t("ed.place.map")}</Typography>
        {open ? <ExpandLess fontSize="small" /> : <ExpandMore fontSize="small" />}
      </ButtonBase>
      {open && (
        <Box sx={{ px: 1.5, pb: 1.5 }}>
          <Box
            sx={{
              height: 360,
              borderRadius: 2,
              overflow: "hidden",
              border: 1,
              borderColor: "divider",
              // Leaflet's panes stack high; the app's menus and dialogs must stay above them.
              position: "relative",
              zIndex: 0,
            }}
          >
            <Suspense
              fallback={
                <Box sx={{ height: 1, display: "grid", placeItems: "center" }}>
                  <CircularProgress size={24} />
                </Box>
              }
            >
              <PlaceMap
                view={view}
                point={point}
                pinColor={theme.palette.error.main}
                pinLabel={t("ed.place.pin")}
                onPoint={onPoint}
                onView={onView}
              />
            </Suspense>
          </Box>
        </Box>
      )}
    </Paper>
  )
}
