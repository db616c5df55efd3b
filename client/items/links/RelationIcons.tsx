// The small icons before a panel row: one per kind of link to the host.
import Box from "@mui/material/Box"
import Tooltip from "@mui/material/Tooltip"
import { relationHoverKey, relationIcon } from "../../data/relations"
import { useI18n } from "../../i18n"
import type { RowRelation } from "./relationList"

export function RelationIcons({ relations }: { relations: readonly RowRelation[] }) {
  const { t } = useI18n()
  if (relations.length === 0) return null
  return (
    <Box component="span" data-relations={relations.map((r) => r.kind).join(" ")} sx={{ display: "inline-flex", gap: 0.25, flexShrink: 0 }}>
      {relations.map((r, i) => {
        const Icon = relationIcon(r.kind, r.dir)
        const label = t(relationHoverKey(r.kind, r.dir))
        return (
          <Tooltip key={`${r.kind}:${r.dir}:${i}`} title={label}>
            <Icon aria-label={label} data-relation={r.kind} sx={{ fontSize: 14 }} color="action" />
          </Tooltip>
        )
      })}
    </Box>
  )
}
