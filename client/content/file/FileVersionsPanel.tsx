// The file's earlier contents: replace the file, make an older version
// current, keep a version or decline to keep it (then it counts down to its
// deletion, which the backend carries out).
import ExpandLessOutlined from "@mui/icons-material/ExpandLessOutlined"
import ExpandMoreOutlined from "@mui/icons-material/ExpandMoreOutlined"
import UploadFileOutlined from "@mui/icons-material/UploadFileOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import CircularProgress from "@mui/material/CircularProgress"
import IconButton from "@mui/material/IconButton"
import Link from "@mui/material/Link"
import Paper from "@mui/material/Paper"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useRef, useState } from "react"
import { userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import { changeVariant, signedUrl, type FileVariant, type VariantAction } from "../../data/files"
import { replaceFileContent } from "../../data/fileUpload"
import { useI18n } from "../../i18n"
import { openExternal } from "../../mobile/openExternal"
import { fileVariantsQuery, invalidateFileContent, sizeInKB } from "./fileQueries"

export interface FileVersionsPanelProps {
  id: string
  mayWrite: boolean
  isOwner: boolean
}

export function FileVersionsPanel({ id, mayWrite, isOwner }: FileVersionsPanelProps) {
  const { t } = useI18n()
  const toast = useToast()
  const client = useQueryClient()
  const [open, setOpen] = useState(false)
  const [replacing, setReplacing] = useState(false)
  const [percent, setPercent] = useState<number | null>(null)
  const chooser = useRef<HTMLInputElement>(null)

  const replace = async (file: File) => {
    setReplacing(true)
    setPercent(0)
    try {
      const reused = await replaceFileContent(id, file, {
        onProgress: (sent, total) => setPercent(total > 0 ? Math.round((sent / total) * 100) : 100),
      })
      toast(t(reused ? "ui.fileVer.reused" : "ui.fileVer.replaced"), "success")
      await invalidateFileContent(client, id)
    } catch (e) {
      toast(t("ui.fileVer.replaceFailed", { err: userErrorText(e) }))
    } finally {
      setReplacing(false)
      setPercent(null)
    }
  }

  return (
    <Paper variant="outlined" sx={{ p: 1.5, mt: 1 }} data-testid="file-versions">
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, flexWrap: "wrap" }}>
        <IconButton
          size="small"
          aria-expanded={open}
          aria-label={t("ui.fileVer.versions")}
          onClick={() => setOpen(!open)}
        >
          {open ? <ExpandLessOutlined fontSize="small" /> : <ExpandMoreOutlined fontSize="small" />}
        </IconButton>
        <Typography variant="subtitle2" sx={{ flex: 1 }}>
          {t("ui.fileVer.versions")}
        </Typography>
        {open && mayWrite && (
          <>
            <Button
              size="small"
              startIcon={<UploadFileOutlined />}
              disabled={replacing}
              onClick={() => chooser.current?.click()}
            >
              {replacing ? `${t("ui.fileVer.replacing")} ${percent ?? 0}%` : t("ui.fileVer.replace")}
            </Button>
            <input
              ref={chooser}
              type="file"
              hidden
              data-testid="replace-input"
              onChange={(e) => {
                const file = e.target.files?.[0]
                e.target.value = ""
                if (file) void replace(file)
              }}
            />
          </>
        )}
      </Box>
      {open && <VersionList id={id} mayWrite={mayWrite} isOwner={isOwner} />}
    </Paper>
  )
}

function VersionList({ id, mayWrite, isOwner }: FileVersionsPanelProps) {
  const { t } = useI18n()
  const variants = useQuery(fileVariantsQuery(id))
  if (variants.isPending) return <CircularProgress size={20} sx={{ m: 1 }} />
  if (variants.isError) {
    return (
      <Typography variant="body2" color="error">
        {String(variants.error)}
      </Typography>
    )
  }
  const others = variants.data.filter((v) => !v.is_head)
  if (others.length === 0) {
    return (
      <Typography variant="body2" color="text.secondary" sx={{ mt: 1 }}>
        {t("ui.fileVer.noOthers")}
      </Typography>
    )
  }
  return (
    <Box sx={{ mt: 1, display: "flex", flexDirection: "column", gap: 1 }}>
      {others.map((v) => (
        <VersionRow key={v.variant_id} id={id} v={v} mayWrite={mayWrite} isOwner={isOwner} />
      ))}
    </Box>
  )
}

function VersionRow({ id, v, mayWrite, isOwner }: { id: string; v: FileVariant; mayWrite: boolean; isOwner: boolean }) {
  const { t } = useI18n()
  const toast = useToast()
  const client = useQueryClient()
  const [busy, setBusy] = useState(false)

  const run = async (action: VariantAction, done?: string) => {
    setBusy(true)
    try {
      await changeVariant(action, id, v.variant_id)
      if (done) toast(done, "success")
      await invalidateFileContent(client, id)
    } catch (e) {
      toast(userErrorText(e))
    } finally {
      setBusy(false)
    }
  }
  const openVersion = async () => {
    if (!v.storage_path) return
    try {
      openExternal(await signedUrl(v.storage_path))
    } catch (e) {
      toast(userErrorText(e))
    }
  }

  const caption = [
    new Date(v.created_at).toLocaleDateString(),
    v.created_by_name ?? "",
    sizeInKB(v.size_bytes),
    isOwner && v.disclaimed_by.length > 0 ? t("ui.fileVer.declinedBy", { count: v.disclaimed_by.length }) : "",
  ]
    .filter(Boolean)
    .join(" · ")
  const label = t("ui.fileVer.nth", { n: v.ordinal })
  const counting = v.days_left !== null

  return (
    <Box
      data-testid="file-version"
      data-ordinal={v.ordinal}
      sx={{ display: "flex", alignItems: "center", flexWrap: "wrap", columnGap: 1, rowGap: 0.5 }}
    >
      {v.purged ? (
        <Typography variant="body2" sx={{ textDecoration: "line-through", color: "text.disabled" }}>
          {label}
        </Typography>
      ) : (
        <Link component="button" variant="body2" underline="always" onClick={() => void openVersion()}>
          {label}
        </Link>
      )}
      {v.purged ? (
        <Chip size="small" variant="outlined" label={t("ui.fileVer.purged")} />
      ) : counting ? (
        <Chip size="small" color="warning" label={t("ui.fileVer.daysLeft", { count: v.days_left })} />
      ) : (
        <Chip size="small" variant="outlined" label={t("ui.fileVer.heldBy", { count: v.holders_count })} />
      )}
      <Typography variant="caption" color="text.secondary">
        {caption}
      </Typography>
      {!v.purged && (
        <Box sx={{ display: "flex", gap: 0.5, ml: "auto" }}>
          {mayWrite && (
            <Tooltip title={counting ? t("ui.fileVer.pickUpFirst") : ""}>
              <span>
                <Button
                  size="small"
                  disabled={busy || counting}
                  onClick={() => void run("set_head", t("ui.fileVer.headSet"))}
                >
                  {t("ui.fileVer.makeCurrent")}
                </Button>
              </span>
            </Tooltip>
          )}
          {isOwner && (
            <Button
              size="small"
              variant={v.i_hold ? "contained" : "outlined"}
              disabled={busy}
              aria-pressed={v.i_hold}
              onClick={() => void run(v.i_hold ? "disclaim_variant" : "claim_variant")}
            >
              {t(v.i_hold ? "ui.fileVer.stopHolding" : "ui.fileVer.hold")}
            </Button>
          )}
        </Box>
      )}
    </Box>
  )
}
