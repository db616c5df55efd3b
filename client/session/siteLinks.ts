// Addresses of the public product site linked from the sign-in frame.

const SITE_LANGUAGES = ["ru", "en", "es"]

export const FOOTER_LINKS = [
  { key: "pg.login.site", page: "" },
  { key: "pg.login.siteFeatures", page: "features" },
  { key: "pg.login.siteFaq", page: "faq" },
  { key: "pg.login.siteContact", page: "contact" },
  { key: "pg.login.sitePrivacy", page: "privacy" },
  { key: "pg.login.siteTerms", page: "terms" },
] as const

/** `<site>/<lang>` or `<site>/<lang>/<page>`; a language the site lacks falls back to English. */
export function siteUrl(site: string, lang: string, page = ""): string {
  const l = SITE_LANGUAGES.includes(lang) ? lang : "en"
  const base = `${site.replace(/\/+$/, "")}/${l}`
  return page ? `${base}/${page}` : base
}
