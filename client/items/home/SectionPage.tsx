import Box from "@mui/material/Box"
import type { SectionType } from "../../data/itemTypes"
import { useI18n } from "../../i18n"
import { useHeader } from "../../shell/HeaderProvider"
import { MarkerSetsProvider } from "./ChangeMarkers"
import { DropActionHost } from "./DropActionHost"
import { EmptyStrip } from "./EmptyStrip"
import { EmptyStripHost } from "./EmptyStripHost"
import { ScrollFillScope } from "./SectionScrollBox"
import { SectionView } from "./SectionView"

/** The page of one section: its card, filling the window. */
export function SectionPage({ type }: { type: SectionType }) {
  const { t } = useI18n()
  // i18n-keys: sections.*
  const name = t(`sections.${type}`)
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: name }] }), [name])
  return (
    <Box data-page={`section:${type}`}>
      <MarkerSetsProvider>
        <EmptyStripHost>
          <DropActionHost>
            <ScrollFillScope>
              <SectionView type={type} />
            </ScrollFillScope>
            <EmptyStrip />
          </DropActionHost>
        </EmptyStripHost>
      </MarkerSetsProvider>
    </Box>
  )
}
