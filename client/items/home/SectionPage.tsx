import Box from "@mui/material/Box"
import type { SectionType } from "../../data/itemTypes"
import { useI18n } from "../../i18n"
import { useHeader } from "../../shell/HeaderProvider"
import { MarkerSetsProvider } from "../sections/ChangeMarkers"
import { DropActionHost } from "../sections/DropActionHost"
import { EmptyStrip } from "../sections/EmptyStrip"
import { EmptyStripHost } from "../sections/EmptyStripHost"
import { ScrollFillScope } from "../sections/SectionScrollBox"
import { SectionView } from "../sections/SectionView"
import { sectionType } from "../registry"

/** The page of one section: its card, filling the window. */
export function SectionPage({ type }: { type: SectionType }) {
  const { t } = useI18n()
  const name = t(sectionType(type)?.nav.labelKey ?? type)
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
