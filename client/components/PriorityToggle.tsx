import Box from "@mui/material/Box"
import ButtonBase from "@mui/material/ButtonBase"
import Tooltip from "@mui/material/Tooltip"
import { useTheme } from "@mui/material/styles"
import type { SyntheticEvent } from "react"
import { useI18n } from "../i18n"
import { nextPriority, normalPriority, type Priority } from "./priority"

export interface PriorityToggleProps {
  value: number | null | undefined
  onChange: (next: Priority) => void
  /** How far the high button's circle is nudged right (the task header uses 2). */
  highShiftX?: number
}

// Rows and trees under the buttons start drags or open on pointer-down.
const stop = (e: SyntheticEvent) => e.stopPropagation()

export function PriorityToggle({ value, onChange, highShiftX = 1 }: PriorityToggleProps) {
  const { t } = useI18n()
  const theme = useTheme()
  const p = normalPriority(value)
  const buttons = [
    {
      end: "high" as const,
      on: p === 3,
      color: theme.palette.error.main,
      tip: t("misc.priority.high"),
      dx: highShiftX,
      dy: 1,
    },
    { end: "low" as const, on: p === 1, color: theme.palette.success.main, tip: t("misc.priority.low"), dx: 0, dy: 0 },
  ]
  return (
    <Box sx={{ display: "inline-flex", alignItems: "center", gap: "8px", flexShrink: 0 }}>
      {buttons.map((b) => (
        <Tooltip key={b.end} title={b.tip}>
          <ButtonBase
            aria-label={b.tip}
            aria-pressed={b.on}
            data-priority-end={b.end}
            onPointerDown={stop}
            onMouseDown={stop}
            onClick={(e) => {
              e.stopPropagation()
              onChange(nextPriority(p, b.end))
            }}
            sx={{ width: 20, height: 20, borderRadius: "50%" }}
          >
            <Box
              component="span"
              sx={{
                width: 14,
                height: 14,
                boxSizing: "border-box",
                borderRadius: "50%",
                border: `1.5px solid ${b.color}`,
                bgcolor: b.on ? b.color : "transparent",
                transform: `translate(${b.dx}px, ${b.dy}px)`,
              }}
            />
          </ButtonBase>
        </Tooltip>
      ))}
    </Box>
  )
}
