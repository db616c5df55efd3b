// The home page: every section at once, as cards, with one search field that
// filters them all.
import SearchOutlined from "@mui/icons-material/SearchOutlined"
import Box from "@mui/material/Box"
import InputAdornment from "@mui/material/InputAdornment"
import TextField from "@mui/material/TextField"
import { useState } from "react"
import { useI18n } from "../../i18n"
import { useHeader } from "../../shell/HeaderProvider"
import { MarkerSetsProvider } from "../sections/ChangeMarkers"
import { DropActionHost } from "../sections/DropActionHost"
import { EmptyStrip } from "../sections/EmptyStrip"
import { EmptyStripHost } from "../sections/EmptyStripHost"
import { SectionView } from "../sections/SectionView"
import { sectionTypes } from "../registry"

export function HomePage() {
  const { t } = useI18n()
  const [filter, setFilter] = useState("")
  useHeader(() => ({ crumbs: [{ label: "kelvoria" }] }), [])
  return (
    <Box data-page="home">
      <TextField
        fullWidth
        size="small"
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        placeholder={t("ui.section.searchPlaceholder")}
        slotProps={{
          htmlInput: { "aria-label": t("ui.section.searchPlaceholder") },
          input: {
            startAdornment: (
              <InputAdornment position="start">
                <SearchOutlined fontSize="small" />
              </InputAdornment>
            ),
          },
        }}
        sx={{ mb: 1.5, bgcolor: "background.paper" }}
      />
      <MarkerSetsProvider>
        <EmptyStripHost>
          <DropActionHost>
            <Box data-home-cards sx={{ display: "flex", flexWrap: "wrap", alignItems: "flex-start", gap: 1.5 }}>
              {sectionTypes().map(({ code: type }, i) => (
                <Box
                  key={type}
                  sx={{
                    flex: "1 1 340px",
                    minWidth: 0,
                    maxWidth: "100%",
                    "&:has(> [data-empty])": { display: "none" },
                  }}
                >
                  <SectionView type={type} home filter={filter} order={i} />
                </Box>
              ))}
            </Box>
            <EmptyStrip />
          </DropActionHost>
        </EmptyStripHost>
      </MarkerSetsProvider>
    </Box>
  )
}
