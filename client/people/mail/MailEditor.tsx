// The mail view at the top of its item page; its own chunk, loaded on first
// use, so the sanitiser stays out of the start bundle.
import DeleteOutline from "@mui/icons-material/DeleteOutline"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Divider from "@mui/material/Divider"
import Paper from "@mui/material/Paper"
import Typography from "@mui/material/Typography"
import { useTheme } from "@mui/material/styles"
import { useQuery } from "@tanstack/react-query"
import { useMemo, useRef, useState } from "react"
import { readMailDetails } from "../../data/tables"
import { queryKey } from "../../data/queryKeys"
import { formatDateTime, useI18n } from "../../i18n"
import { TypeIcon } from "../../items/registry/TypeIcon"
import { MoreMenu } from "../../items/sections/MoreMenu"
import type { ItemEditorProps } from "../../items/item/editorProps"
import { addressList, frameDocument, prepareMailBody, senderLine } from "./mailBody"

const MAX_HEIGHT = 520

function MailBody({ body }: { body: string }) {
  const { t } = useI18n()
  const theme = useTheme()
  const [allowRemote, setAllowRemote] = useState(false)
  const [height, setHeight] = useState(120)
  const frame = useRef<HTMLIFrameElement>(null)
  const prepared = useMemo(() => prepareMailBody(body, allowRemote), [body, allowRemote])
  const doc = frameDocument(prepared.html, allowRemote, theme.palette.primary.main, theme.palette.text.primary)
  return (
    <Box>
      {prepared.blocked > 0 && !allowRemote && (
        <Box sx={{ display: "flex", alignItems: "center", gap: 1, mb: 1 }}>
          <Typography variant="body2" color="text.secondary">
            {t("misc.mail.imagesBlocked")}
          </Typography>
          <Button size="small" onClick={() => setAllowRemote(true)}>
            {t("misc.mail.showImages")}
          </Button>
        </Box>
      )}
      <iframe
        ref={frame}
        title={t("misc.mail.bodyTitle")}
        data-testid="mail-body"
        // No scripts may run in it; same origin only so that its height can be read.
        sandbox="allow-same-origin allow-popups allow-popups-to-escape-sandbox"
        srcDoc={doc}
        onLoad={() => {
          const inner = frame.current?.contentDocument?.documentElement
          if (inner) setHeight(Math.min(MAX_HEIGHT, Math.max(40, inner.scrollHeight + 4)))
        }}
        style={{ width: "100%", height, border: 0, display: "block", colorScheme: "normal" }}
      />
    </Box>
  )
}

export default function MailView({ id, type, title, body, menu, onTrash, children }: ItemEditorProps) {
  const { t } = useI18n()
  const details = useQuery({ queryKey: queryKey("mailDetails", id), queryFn: () => readMailDetails(id) })
  const d = details.data ?? null
  const from = d ? senderLine(d.from_addr, d.from_name) : ""
  const to = d ? addressList(d.to_addrs) : ""
  const cc = d ? addressList(d.cc_addrs) : ""
  const actions = [
    ...menu.actions,
    { key: "trash", label: t("pg.entity.toTrash"), icon: <DeleteOutline />, danger: true, run: onTrash },
  ]
  return (
    <Paper variant="outlined" sx={{ p: 1.5, mb: 1.5 }} data-testid="mail-view">
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, minHeight: 40 }}>
        <TypeIcon type={type} color="action" />
        <Typography
          component="h1"
          data-testid="item-title"
          sx={{ flex: 1, minWidth: 0, fontSize: "1.25rem", fontWeight: 600, overflowWrap: "anywhere" }}
        >
          {title.trim() ? title : t("misc.mail.noSubject")}
        </Typography>
        <MoreMenu toggles={menu.toggles} actions={actions} />
      </Box>
      <Box sx={{ color: "text.secondary", mt: 0.5 }} data-testid="mail-envelope">
        {from && (
          <Typography variant="body2">
            <b>{t("misc.mail.from")}</b> {from}
          </Typography>
        )}
        {to && (
          <Typography variant="body2">
            <b>{t("misc.mail.to")}</b> {to}
          </Typography>
        )}
        {cc && (
          <Typography variant="body2">
            <b>{t("misc.mail.cc")}</b> {cc}
          </Typography>
        )}
        {d?.sent_at && <Typography variant="caption">{formatDateTime(d.sent_at)}</Typography>}
      </Box>
      <Divider sx={{ my: 1 }} />
      {body && body.trim() ? (
        <MailBody body={body} />
      ) : (
        <Typography variant="body2" color="text.secondary">
          {t("misc.mail.emptyBody")}
        </Typography>
      )}
      {children}
    </Paper>
  )
}
