// Messages elsewhere that refer to this item; a row opens the item whose
// thread holds the message.
import Box from "@mui/material/Box"
import Paper from "@mui/material/Paper"
import Typography from "@mui/material/Typography"
import { useNavigate } from "react-router"
import { pageTypeName } from "../registry/typeNames"
import { TypeIcon } from "../registry/TypeIcon"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import type { MentionRow } from "./itemReads"

export function MentionsPanel({ rows }: { rows: readonly MentionRow[] }) {
  const { t } = useI18n()
  const { fmtDateTime } = useFormats()
  const navigate = useNavigate()
  return (
    <Paper variant="outlined" data-section="mentions">
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, px: 1.5, minHeight: 44 }}>
        <TypeIcon type="message" fontSize="small" color="action" />
        <Typography variant="subtitle1" component="h2" sx={{ fontWeight: 600 }}>
          {t("pg.entity.mentions")}
        </Typography>
      </Box>
      {rows.map((m) => (
        <Box
          key={m.message_id}
          role="link"
          onClick={() => void navigate(`/item/${m.anchor_id}`)}
          sx={{
            px: 1.5,
            py: 1,
            borderTop: 1,
            borderColor: "divider",
            cursor: "pointer",
            "&:hover": { bgcolor: "action.hover" },
          }}
        >
          <Typography variant="body2" sx={{ overflowWrap: "anywhere", whiteSpace: "pre-wrap" }}>
            {m.body ? m.body : t("pg.entity.noText")}
          </Typography>
          <Typography variant="caption" color="text.secondary" component="div" sx={{ overflowWrap: "anywhere" }}>
            {m.author_name || "—"} · {fmtDateTime(m.created_at)} ·{" "}
            {t("pg.entity.inAnchor", { name: m.anchor_title ? m.anchor_title : pageTypeName(m.anchor_type) })}
          </Typography>
        </Box>
      ))}
    </Paper>
  )
}
