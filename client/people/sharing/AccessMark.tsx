// A share's level and state at the end of a row: accepted, or still offered.
import BackHandOutlined from "@mui/icons-material/BackHandOutlined"
import LockOpenOutlined from "@mui/icons-material/LockOpenOutlined"
import Box from "@mui/material/Box"
import Tooltip from "@mui/material/Tooltip"
import { levelIcon, levelName } from "../../components/LevelIcon"
import { useI18n } from "../../i18n"

export function AccessMark({ level, state, name }: { level: string; state: string; name?: string | null }) {
  const { t } = useI18n()
  const pending = state === "pending"
  const Level = levelIcon(level)
  const State = pending ? BackHandOutlined : LockOpenOutlined
  return (
    <Box
      data-access-mark={`${level}:${state}`}
      sx={{ display: "flex", flexDirection: "column", color: pending ? "warning.main" : "text.secondary" }}
    >
      <Tooltip title={t("sec.access.userLevel", { name: name || "—", level: levelName(level) || level })}>
        <Level sx={{ fontSize: 14 }} />
      </Tooltip>
      <Tooltip title={t(pending ? "sec.access.stateOffered" : "sec.access.stateGranted")}>
        <State sx={{ fontSize: 14 }} />
      </Tooltip>
    </Box>
  )
}
