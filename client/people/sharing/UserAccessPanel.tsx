// What the caller's items give one user, section by section, each row with
// its level and whether the offer was accepted; and a way to grant more.
import AddOutlined from "@mui/icons-material/AddOutlined"
import KeyOutlined from "@mui/icons-material/KeyOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Menu from "@mui/material/Menu"
import MenuItem from "@mui/material/MenuItem"
import Paper from "@mui/material/Paper"
import Stack from "@mui/material/Stack"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useMemo, useState } from "react"
import { useNavigate } from "react-router"
import type { TreeNode } from "../../data/trees"
import { keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { sectionType, TypeIcon } from "../../items/registry"
import { pageTypeName } from "../../items/registry/typeNames"
import { SectionView } from "../../items/sections/SectionView"
import { AccessMark } from "./AccessMark"
import { ShareDialog } from "./ShareDialog"
import { sectionOfType, sharedWithQuery, type SharedItem } from "./sharingApi"

/** Sections with a panel, in the order they are shown. */
export const PANEL_SECTIONS = [
  "task",
  "event",
  "list",
  "note",
  "file",
  "project",
  "space",
  "place",
  "contact",
  "chat",
  "mail",
] as const

/** Rows by section with a panel, and the rest by type, in section order. */
export function splitShared(rows: readonly SharedItem[]) {
  const bySection = new Map<string, SharedItem[]>()
  const rest: SharedItem[] = []
  for (const r of rows) {
    const s = sectionOfType(r.item_type)
    if ((PANEL_SECTIONS as readonly string[]).includes(s)) bySection.set(s, [...(bySection.get(s) ?? []), r])
    else rest.push(r)
  }
  return { bySection, rest }
}

// i18n-keys: sections.*
export function UserAccessPanel({ user, name }: { user: string; name: string | null }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const client = useQueryClient()
  const shared = useQuery(sharedWithQuery(user))
  const [menu, setMenu] = useState<HTMLElement | null>(null)
  const [granting, setGranting] = useState<string | null>(null)
  const { bySection, rest } = useMemo(() => splitShared(shared.data ?? []), [shared.data])
  const byId = useMemo(() => new Map((shared.data ?? []).map((r) => [r.item_id, r])), [shared.data])
  if (!shared.data) return null

  const tail = (node: TreeNode) => {
    const r = byId.get(node.id)
    return r ? <AccessMark level={r.level} state={r.state} name={name} /> : null
  }
  return (
    <Paper variant="outlined" data-testid="user-access">
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, px: 1.5, minHeight: 44 }}>
        <KeyOutlined fontSize="small" color="action" />
        <Typography variant="subtitle1" component="h2" sx={{ fontWeight: 600, flex: 1 }}>
          {t("sec.access.ofUser")}
        </Typography>
        <Button size="small" startIcon={<AddOutlined />} onClick={(e) => setMenu(e.currentTarget)}>
          {t("sec.access.grantMore")}
        </Button>
        <Menu anchorEl={menu} open={!!menu} onClose={() => setMenu(null)}>
          {PANEL_SECTIONS.map((s) => (
            <MenuItem
              key={s}
              onClick={() => {
                setMenu(null)
                setGranting(s)
              }}
            >
              {t(`sections.${s}`)}
            </MenuItem>
          ))}
        </Menu>
      </Box>
      <Stack spacing={1} sx={{ p: 1 }}>
        {PANEL_SECTIONS.filter((s) => bySection.has(s) && sectionType(s)).map((s) => (
          <SectionView key={s} type={s} access={{ ids: new Set(bySection.get(s)!.map((r) => r.item_id)), tail }} />
        ))}
        {rest.map((r) => (
          <Stack
            key={r.item_id}
            direction="row"
            spacing={1}
            alignItems="center"
            role="link"
            onClick={() => void navigate(`/item/${r.item_id}`)}
            sx={{ cursor: "pointer", px: 1 }}
          >
            <TypeIcon type={r.item_type} fontSize="small" color="action" />
            <Typography variant="body2" sx={{ flex: 1 }}>
              {r.title || t("pg.untitled")}
            </Typography>
            <Typography variant="caption" color="text.secondary">
              {pageTypeName(r.item_type)}
            </Typography>
            <AccessMark level={r.level} state={r.state} />
          </Stack>
        ))}
      </Stack>
      {granting && (
        <ShareDialog
          open
          scope={{ type: granting }}
          presetUser={user}
          onClose={() => {
            setGranting(null)
            void client.invalidateQueries({ queryKey: keyPrefix("sharedWith", user) })
          }}
        />
      )}
    </Paper>
  )
}

export default UserAccessPanel
