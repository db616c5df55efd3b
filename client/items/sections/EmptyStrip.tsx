import Box from "@mui/material/Box"
import ButtonBase from "@mui/material/ButtonBase"
import IconButton from "@mui/material/IconButton"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { TypeIcon } from "../registry/TypeIcon"
import { useEmptyChips, type EmptyChip } from "./EmptyStripHost"

function Chip({ chip }: { chip: EmptyChip }) {
  return (
    <ButtonBase
      component="div"
      data-empty-chip={chip.type}
      onClick={() => chip.press(0)}
      sx={{
        display: "inline-flex",
        alignItems: "center",
        gap: 0.5,
        pl: 1,
        pr: 0.25,
        py: 0.25,
        borderRadius: 4,
        border: 1,
        borderColor: "divider",
        bgcolor: "background.paper",
      }}
    >
      <TypeIcon type={chip.type} fontSize="small" color="action" />
      <Typography variant="body2" sx={{ mr: 0.5 }}>
        {chip.title}
      </Typography>
      {chip.buttons.map((b, i) => (
        <Tooltip key={b.key} title={b.label}>
          <IconButton
            size="small"
            aria-label={b.label}
            onClick={(e) => {
              e.stopPropagation()
              chip.press(i)
            }}
          >
            {b.icon}
          </IconButton>
        </Tooltip>
      ))}
    </ButtonBase>
  )
}

/** The bar of chips of the empty cards; it takes no space while there are none. */
export function EmptyStrip() {
  const chips = useEmptyChips()
  if (chips.length === 0) return null
  return (
    <Box
      data-testid="empty-strip"
      sx={{
        width: "100%",
        display: "flex",
        flexWrap: "wrap",
        gap: 1,
        p: 1,
        mt: 1.5,
        border: 1,
        borderColor: "divider",
        borderRadius: 1,
        bgcolor: "background.default",
      }}
    >
      {chips.map((c) => (
        <Chip key={c.id} chip={c} />
      ))}
    </Box>
  )
}
