// The inline preview of a PDF on its file's page: pages at the width of the
// block, in a box that scrolls.
import Box from "@mui/material/Box"
import CircularProgress from "@mui/material/CircularProgress"
import Typography from "@mui/material/Typography"
import { useEffect, useState } from "react"
import { useI18n } from "../../i18n"
import { PdfPages } from "./PdfPages"
import { usePdf } from "./usePdf"

export function PdfViewer({ url }: { url: string }) {
  const { t } = useI18n()
  const { doc, failed } = usePdf(url)
  const [box, setBox] = useState<HTMLDivElement | null>(null)
  const [width, setWidth] = useState(0)
  useEffect(() => {
    if (!box) return
    const measure = () => setWidth(box.clientWidth)
    measure()
    window.addEventListener("resize", measure)
    return () => window.removeEventListener("resize", measure)
  }, [box])

  if (failed) {
    return (
      <Typography variant="body2" color="text.secondary" data-testid="pdf-error">
        {t("ui.file.pdfError")}
      </Typography>
    )
  }
  return (
    <Box
      ref={setBox}
      data-testid="pdf-inline"
      data-pages={doc?.numPages ?? undefined}
      sx={{
        maxHeight: 600,
        overflowY: "auto",
        bgcolor: "action.hover",
        display: "flex",
        flexDirection: "column",
        alignItems: "center",
        minHeight: doc ? undefined : 60,
        justifyContent: doc ? "flex-start" : "center",
      }}
    >
      {doc ? <PdfPages doc={doc} width={width} scroller={box} gap={8} /> : <CircularProgress size={28} />}
    </Box>
  )
}
