/** Interface languages in display order; "en" is the fallback for missing texts. */
export const LANGUAGES = ["ru", "en", "es"] as const
export type Language = (typeof LANGUAGES)[number]
export const FALLBACK_LANGUAGE: Language = "en"

export function isLanguage(code: unknown): code is Language {
  return typeof code === "string" && (LANGUAGES as readonly string[]).includes(code)
}
