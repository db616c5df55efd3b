import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Link from "@mui/material/Link"
import Typography from "@mui/material/Typography"
import { BrandMark } from "../components/BrandMark"
import { PRODUCT_SITE } from "../boot/settings"
import { rememberPreLanguage, useI18n } from "../i18n"
import { SignInCard } from "./SignInCard"
import { FOOTER_LINKS, siteUrl } from "./siteLinks"

const LANGUAGE_BUTTONS = [
  { code: "en", label: "EN" },
  { code: "ru", label: "RU" },
  { code: "es", label: "ES" },
] as const

/**
 * Everything a signed-out user sees: header, the sign-in card, footer links.
 * Without a product site there is nowhere for the links to go (an empty
 * address would only reload this screen), so the brand is plain and the
 * footer is left out.
 */
export function SignInScreen({ site = PRODUCT_SITE }: { site?: string }) {
  const { t, lang, changeLanguage } = useI18n()

  const pickLanguage = (code: string) => {
    rememberPreLanguage(code)
    changeLanguage(code)
  }

  const brand = (
    <>
      <BrandMark size={24} />
      <Typography component="span" sx={{ fontWeight: 650, fontSize: "1rem", color: "text.primary" }}>
        kelvoria
      </Typography>
    </>
  )

  return (
    <Box sx={{ minHeight: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default" }}>
      <Box
        component="header"
        sx={{
          height: 56,
          flexShrink: 0,
          display: "flex",
          alignItems: "center",
          px: 2,
          bgcolor: "background.paper",
          borderBottom: 1,
          borderColor: "divider",
        }}
      >
        {site ? (
          <Link
            href={siteUrl(site, lang)}
            underline="none"
            color="textPrimary"
            sx={{ display: "inline-flex", alignItems: "center", gap: 1 }}
          >
            {brand}
          </Link>
        ) : (
          <Box sx={{ display: "inline-flex", alignItems: "center", gap: 1 }}>{brand}</Box>
        )}
        <Box sx={{ flex: 1 }} />
        <Box sx={{ display: "flex", gap: 0.5 }}>
          {LANGUAGE_BUTTONS.map(({ code, label }) => {
            const current = code === lang
            return (
              <Button
                key={code}
                size="small"
                aria-pressed={current}
                onClick={() => pickLanguage(code)}
                sx={{
                  minWidth: 40,
                  fontWeight: current ? 700 : 500,
                  color: current ? "primary.main" : "text.secondary",
                }}
              >
                {label}
              </Button>
            )
          })}
        </Box>
      </Box>

      <Box component="main" sx={{ flex: 1, display: "flex", alignItems: "center", justifyContent: "center", p: 2 }}>
        <SignInCard />
      </Box>

      {site && (
        <Box
          component="footer"
          sx={{
            flexShrink: 0,
            borderTop: 1,
            borderColor: "divider",
            px: 2,
            py: 1.5,
            display: "flex",
            flexWrap: "wrap",
            justifyContent: "center",
            columnGap: 2,
            rowGap: 0.5,
          }}
        >
          {FOOTER_LINKS.map(({ key, page }) => (
            <Link
              key={key}
              href={siteUrl(site, lang, page)}
              underline="hover"
              sx={{ fontSize: "0.8rem", color: "text.secondary" }}
            >
              {t(key)}
            </Link>
          ))}
        </Box>
      )}
    </Box>
  )
}
