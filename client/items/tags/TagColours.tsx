// The ten tag colours as small circles; the chosen one is outlined.
import Box from "@mui/material/Box"
import ButtonBase from "@mui/material/ButtonBase"
import Typography from "@mui/material/Typography"
import { TAG_COLOURS } from "../../data/tags"
import { useI18n } from "../../i18n"

export function TagColours({ value, onPick }: { value: string | null; onPick: (colour: string) => void }) {
  const { t } = useI18n()
  return (
    <Box sx={{ display: "flex", alignItems: "center", gap: 0.75, flexWrap: "wrap" }} data-testid="tag-colours">
      <Typography variant="body2" color="text.secondary">
        {t("pg.tag.color")}
      </Typography>
      {TAG_COLOURS.map((c) => (
        <ButtonBase
          key={c}
          aria-label={c}
          aria-pressed={value === c}
          onClick={() => onPick(c)}
          sx={{
            width: 22,
            height: 22,
            borderRadius: "50%",
            bgcolor: c,
            outline: value === c ? "2px solid" : "none",
            outlineColor: "text.primary",
            outlineOffset: 2,
          }}
        />
      ))}
    </Box>
  )
}

/** A tag's dot; a tag without colour shows the disabled text colour. */
export function TagDot({ color, size }: { color: string | null; size: number }) {
  return (
    <Box
      component="span"
      sx={{
        display: "inline-block",
        flexShrink: 0,
        width: size,
        height: size,
        borderRadius: "50%",
        bgcolor: color ?? "text.disabled",
      }}
    />
  )
}
