// Who holds the item: its owners for everyone, and for an owner the users it
// was offered to, each with a way to take the access back.
import AddOutlined from "@mui/icons-material/AddOutlined"
import KeyOutlined from "@mui/icons-material/KeyOutlined"
import PersonOutlined from "@mui/icons-material/PersonOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import Paper from "@mui/material/Paper"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useState, type ReactNode } from "react"
import { useNavigate } from "react-router"
import { LevelIcon, levelName } from "../../components/LevelIcon"
import { useToast } from "../../components/ToastHost"
import { userErrorText } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { ShareDialog } from "./ShareDialog"
import { granteesQuery, ownersQuery, revokeAccess, type Grantee } from "./sharingApi"

export interface AccessPanelProps {
  item: string
  type: string
  directChat: boolean
  isOwner: boolean
}

function PersonRow({
  name,
  line,
  onOpen,
  end,
}: {
  name: string
  line: ReactNode
  onOpen: () => void
  end?: ReactNode
}) {
  return (
    <Box
      role="link"
      onClick={onOpen}
      data-access-row={name}
      sx={{
        display: "flex",
        alignItems: "center",
        gap: 1,
        px: 1.5,
        py: 0.75,
        borderTop: 1,
        borderColor: "divider",
        cursor: "pointer",
        "&:hover": { bgcolor: "action.hover" },
      }}
    >
      <PersonOutlined fontSize="small" color="action" />
      <Box sx={{ flex: 1, minWidth: 0 }}>
        <Typography variant="body2" sx={{ overflowWrap: "anywhere" }}>
          {name}
        </Typography>
        <Typography variant="caption" color="text.secondary" component="div">
          {line}
        </Typography>
      </Box>
      {end}
    </Box>
  )
}

export function AccessPanel({ item, type, directChat, isOwner }: AccessPanelProps) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const toast = useToast()
  const client = useQueryClient()
  const [sharing, setSharing] = useState(false)
  const owners = useQuery(ownersQuery(item))
  const grantees = useQuery({ ...granteesQuery(item), enabled: isOwner })
  const revoke = useWrite({
    write: (g: Grantee) => revokeAccess(g.user_id, item),
    invalidates: () => [keyPrefix("grantees", item)],
    onError: (e) => toast(userErrorText(e), "error"),
  })
  const ownerRows = owners.data ?? []
  const granteeRows = isOwner ? (grantees.data ?? []) : []
  if (owners.isSuccess && ownerRows.length === 0 && granteeRows.length === 0) return null
  const canShare = isOwner && type !== "tag" && !directChat
  const open = (user: string) => () => void navigate(`/user/${user}`)

  return (
    <Paper variant="outlined" data-section="access">
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, px: 1.5, minHeight: 44 }}>
        <KeyOutlined fontSize="small" color="action" />
        <Typography variant="subtitle1" component="h2" sx={{ fontWeight: 600, flex: 1 }}>
          {t("sec.access.title")}
        </Typography>
        {canShare && (
          <Button size="small" startIcon={<AddOutlined />} onClick={() => setSharing(true)} data-testid="access-share">
            {t("common.share")}
          </Button>
        )}
      </Box>
      {ownerRows.map((o) => (
        <PersonRow
          key={`o:${o.user_id}`}
          name={o.name || "—"}
          onOpen={open(o.user_id)}
          line={
            <Box component="span" sx={{ display: "inline-flex", alignItems: "center", gap: 0.5 }}>
              <KeyOutlined sx={{ fontSize: 14 }} />
              {t("misc.level.owner")}
            </Box>
          }
          end={o.is_me ? <Chip size="small" label={t("misc.you")} /> : undefined}
        />
      ))}
      {granteeRows.map((g) => (
        <PersonRow
          key={`g:${g.user_id}`}
          name={g.display_name || "?"}
          onOpen={open(g.user_id)}
          line={
            <Box component="span" sx={{ display: "inline-flex", alignItems: "center", gap: 0.5 }}>
              <LevelIcon level={g.level} sx={{ fontSize: 14 }} />
              {levelName(g.level) || g.level}
              {g.state === "pending" && (
                <Box component="span" sx={{ color: "warning.main" }}>
                  {" · "}
                  {t("sec.access.pending")}
                </Box>
              )}
            </Box>
          }
          end={
            <Button
              size="small"
              color="error"
              disabled={revoke.isPending}
              data-testid="access-revoke"
              onClick={(e) => {
                e.stopPropagation()
                revoke.mutate(g)
              }}
            >
              {t("sec.access.revoke")}
            </Button>
          }
        />
      ))}
      {sharing && (
        <ShareDialog
          open
          scope={{ item }}
          onClose={() => {
            setSharing(false)
            void client.invalidateQueries({ queryKey: keyPrefix("grantees", item) })
          }}
        />
      )}
    </Paper>
  )
}

export default AccessPanel
