// The file on its item page: name, type and size, a preview (pictures and
// PDFs), and open, download and share.
import DownloadOutlined from "@mui/icons-material/DownloadOutlined"
import OpenInNewOutlined from "@mui/icons-material/OpenInNewOutlined"
import ShareOutlined from "@mui/icons-material/ShareOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import CircularProgress from "@mui/material/CircularProgress"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { lazy, Suspense, useState } from "react"
import { userErrorText } from "../../components/errorText"
import { ImageViewer } from "../../components/ImageViewer"
import { useToast } from "../../components/ToastHost"
import { canShareFiles, fileFromUrl } from "../../data/files"
import { useI18n } from "../../i18n"
import { downloadUrl } from "../../mobile/downloadUrl"
import { openExternal } from "../../mobile/openExternal"
import { fileDetailsQuery, fileHrefQuery, sizeInKB } from "./fileQueries"

const PdfViewer = lazy(() => import("../pdf/PdfViewer").then((m) => ({ default: m.PdfViewer })))
const PdfFullViewer = lazy(() => import("../pdf/PdfFullViewer").then((m) => ({ default: m.PdfFullViewer })))

type Preview = "image" | "pdf" | "none"

export function previewOf(mime: string | null | undefined): Preview {
  if (mime?.startsWith("image/")) return "image"
  if (mime === "application/pdf") return "pdf"
  return "none"
}

export function FileBlock({ id }: { id: string }) {
  const { t } = useI18n()
  const toast = useToast()
  const details = useQuery(fileDetailsQuery(id)).data ?? null
  const path = details?.storage_path ?? null
  const href = useQuery({ ...fileHrefQuery(id, path ?? ""), enabled: path !== null }).data ?? null
  const [viewer, setViewer] = useState(false)
  const [downloading, setDownloading] = useState(false)
  const [broken, setBroken] = useState<string | null>(null)
  if (!details) return null

  const name = details.original_filename || "file"
  const kind = href && broken === href ? "none" : previewOf(details.mime)
  const info = [
    details.original_filename,
    details.mime,
    details.size_bytes !== null ? sizeInKB(details.size_bytes) : "",
  ]
    .filter(Boolean)
    .join(" · ")

  const open = () => {
    if (!href) return
    if (kind === "none") openExternal(href)
    else setViewer(true)
  }
  const download = async () => {
    if (!href) return
    setDownloading(true)
    try {
      await downloadUrl(href, name)
      toast(t("ui.file.saved"), "success")
    } catch (e) {
      toast(t("ui.file.saveFailed", { err: userErrorText(e) }))
    } finally {
      setDownloading(false)
    }
  }
  const share = async () => {
    if (!href) return
    try {
      const file = await fileFromUrl(href, name, details.mime)
      await navigator.share({ files: [file], title: name })
    } catch (e) {
      // Dismissing the sheet is no failure; others are only noted.
      if (!(e instanceof DOMException && e.name === "AbortError")) console.error(e)
    }
  }

  return (
    <Paper variant="outlined" sx={{ p: 1.5, mt: 1 }} data-testid="file-block">
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, flexWrap: "wrap", mb: 1 }}>
        <Typography variant="subtitle2" sx={{ flex: 1 }}>
          {t("ui.file.file")}
        </Typography>
        {href && (
          <>
            <Button size="small" startIcon={<OpenInNewOutlined />} onClick={open}>
              {t("ui.file.open")}
            </Button>
            <Button
              size="small"
              startIcon={<DownloadOutlined />}
              disabled={downloading}
              onClick={() => void download()}
            >
              {t("ui.file.download")}
            </Button>
            {canShareFiles() && (
              <Button size="small" startIcon={<ShareOutlined />} onClick={() => void share()}>
                {t("ui.file.share")}
              </Button>
            )}
          </>
        )}
      </Box>
      <Typography variant="body2" color="text.secondary" sx={{ mb: 1, overflowWrap: "anywhere" }}>
        {info}
      </Typography>
      {href && kind === "image" && (
        <>
          <Box
            component="img"
            src={href}
            alt={name}
            onClick={() => setViewer(true)}
            onError={() => setBroken(href)}
            sx={{ display: "block", maxWidth: "100%", maxHeight: 600, objectFit: "contain", cursor: "zoom-in" }}
          />
          <ImageViewer url={href} open={viewer} onClose={() => setViewer(false)} />
        </>
      )}
      {href && kind === "pdf" && (
        <Suspense fallback={<CircularProgress size={28} />}>
          <Tooltip title={t("ui.file.open")} followCursor>
            <Box onClick={() => setViewer(true)} sx={{ cursor: "zoom-in" }}>
              <PdfViewer url={href} />
            </Box>
          </Tooltip>
          {viewer && (
            <Suspense fallback={null}>
              <PdfFullViewer url={href} open={viewer} onClose={() => setViewer(false)} />
            </Suspense>
          )}
        </Suspense>
      )}
      {kind === "none" && (
        <Typography variant="body2" color="text.secondary">
          {t("ui.file.noPreview")}
        </Typography>
      )}
    </Paper>
  )
}
