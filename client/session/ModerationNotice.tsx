import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Typography from "@mui/material/Typography"
import { useI18n } from "../i18n"
import { signOut } from "./authApi"

/** For a signed-in account that an administrator has not approved yet. */
export function ModerationNotice() {
  const { t } = useI18n()
  return (
    <Box
      sx={{
        maxWidth: 420,
        textAlign: "center",
        display: "flex",
        flexDirection: "column",
        alignItems: "center",
        gap: 2,
      }}
    >
      <Typography variant="h5" component="h1">
        {t("pg.moderation.title")}
      </Typography>
      <Typography sx={{ color: "text.secondary" }}>{t("pg.moderation.body")}</Typography>
      <Button variant="outlined" onClick={() => void signOut()}>
        {t("nav.logout")}
      </Button>
    </Box>
  )
}
