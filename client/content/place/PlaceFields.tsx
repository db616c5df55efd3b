// The place form in its edit state: the address with suggestions, the parts
// of the address, the category and the lookup by address.
import Autocomplete from "@mui/material/Autocomplete"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import CircularProgress from "@mui/material/CircularProgress"
import MenuItem from "@mui/material/MenuItem"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useEffect, useRef, useState } from "react"
import { GEOCODER_TOKEN, GEOCODER_URL, NOMINATIM_URL } from "../../boot/settings"
import { useI18n } from "../../i18n"
import { CategoryIcon, categoryLabel } from "./categories"
import { fetchJsonWithin, GeocodeError } from "./geo/fetchJson"
import { fetchSuggestions, SUGGEST_MIN_CHARS, type Suggestion } from "./geo/mapbox"
import { lookupByAddress } from "./geo/nominatim"
import { CATEGORIES, coordsText, withCountryText, withSuggestion, type PlaceForm } from "./placeForm"

const SUGGEST_DELAY_MS = 350
const geocode = fetchJsonWithin()

type Translate = (key: string, values?: Record<string, unknown>) => string

/** The reason a geocoder failed, in the user's language. */
export function geocodeFailureText(t: Translate, e: unknown): string {
  if (e instanceof GeocodeError) {
    // i18n-keys: ed.place.geoErr.*
    return t(`ed.place.geoErr.${e.kind}`, { s: e.message, code: e.message })
  }
  return e instanceof Error ? e.message : String(e)
}

/** Suggestions for the text typed last: older answers and failures leave none. */
function useSuggestions(text: string, active: boolean) {
  const [found, setFound] = useState<{ text: string; list: Suggestion[] }>({ text: "", list: [] })
  const [loading, setLoading] = useState(false)
  const wanted = active && GEOCODER_TOKEN !== "" && text.trim().length >= SUGGEST_MIN_CHARS
  useEffect(() => {
    if (!wanted) return
    const ctl = new AbortController()
    const timer = setTimeout(() => {
      setLoading(true)
      fetchSuggestions(geocode, GEOCODER_URL, GEOCODER_TOKEN, text, ctl.signal)
        .then((list) => {
          if (!ctl.signal.aborted) setFound({ text, list })
        })
        .catch(() => {
          if (!ctl.signal.aborted) setFound({ text, list: [] })
        })
        .finally(() => {
          if (!ctl.signal.aborted) setLoading(false)
        })
    }, SUGGEST_DELAY_MS)
    return () => {
      clearTimeout(timer)
      ctl.abort()
      setLoading(false)
    }
  }, [text, wanted])
  return { suggestions: wanted && found.text === text ? found.list : [], loading: wanted && loading }
}

export interface PlaceFieldsProps {
  form: PlaceForm
  onForm: (next: (f: PlaceForm) => PlaceForm) => void
}

export function PlaceFields({ form, onForm }: PlaceFieldsProps) {
  const { t } = useI18n()
  const [typing, setTyping] = useState(false)
  const { suggestions, loading } = useSuggestions(form.address, typing)
  const [looking, setLooking] = useState(false)
  const formRef = useRef(form)
  formRef.current = form

  const findByAddress = async () => {
    const f = formRef.current
    setLooking(true)
    try {
      const r = await lookupByAddress(geocode, NOMINATIM_URL, f)
      if (r.found) {
        onForm((cur) => ({ ...cur, lat: r.point.lat, lng: r.point.lng }))
        if (r.approximate) window.alert(t("ed.place.approxGeocode", { query: r.query }))
      } else if (r.tried > 0) {
        window.alert(t("ed.place.geocodeNotFound"))
      }
    } catch (e) {
      window.alert(t("ed.place.geocodeUnavailable") + geocodeFailureText(t, e))
    } finally {
      setLooking(false)
    }
  }

  const part = (key: "city" | "region" | "postal", label: string, width?: number) => (
    <TextField
      size="small"
      label={t(label)}
      value={form[key]}
      onChange={(e) => {
        const v = e.target.value
        onForm((f) => ({ ...f, [key]: v }))
      }}
      sx={width ? { width: { sm: width }, flexShrink: 0 } : { flex: 1 }}
    />
  )

  return (
    <Box data-testid="place-form" sx={{ display: "flex", flexDirection: "column", gap: 1.5, pt: 1 }}>
      <Autocomplete<Suggestion, false, false, true>
        freeSolo
        options={suggestions}
        filterOptions={(o) => o}
        getOptionLabel={(o) => (typeof o === "string" ? o : o.label)}
        isOptionEqualToValue={(a, b) => a.label === b.label && a.lat === b.lat && a.lng === b.lng}
        inputValue={form.address}
        value={null}
        loading={loading}
        onInputChange={(_, value, reason) => {
          if (reason !== "input" && reason !== "clear") return
          setTyping(true)
          onForm((f) => ({ ...f, address: value }))
        }}
        onChange={(_, chosen) => {
          if (chosen && typeof chosen !== "string") {
            setTyping(false)
            onForm((f) => withSuggestion(f, chosen))
          }
        }}
        renderOption={(props, o) => {
          const { key, ...rest } = props as typeof props & { key: string }
          return (
            <li key={key} {...rest}>
              {o.label}
            </li>
          )
        }}
        renderInput={(params) => (
          <TextField
            {...params}
            size="small"
            label={GEOCODER_TOKEN === "" ? t("ed.place.address") : t("ed.place.addressWithSearch")}
            placeholder={t("ed.place.addressPlaceholder")}
            slotProps={{
              input: {
                ...params.InputProps,
                endAdornment: (
                  <>
                    {loading && <CircularProgress size={16} data-testid="suggest-loading" />}
                    {params.InputProps.endAdornment}
                  </>
                ),
              },
            }}
          />
        )}
      />
      <Box sx={{ display: "flex", flexDirection: { xs: "column", sm: "row" }, gap: 1 }}>
        {part("city", "ed.place.city")}
        {part("region", "ed.place.region")}
        <TextField
          size="small"
          label={t("ed.place.country")}
          value={form.country}
          onChange={(e) => {
            const v = e.target.value
            onForm((f) => withCountryText(f, v))
          }}
          sx={{ width: { sm: 160 }, flexShrink: 0 }}
        />
        {part("postal", "ed.place.postal", 110)}
      </Box>
      <Box sx={{ display: "flex", flexWrap: "wrap", alignItems: "center", gap: 1.5 }}>
        <TextField
          select
          size="small"
          label={t("ed.place.category")}
          value={form.category}
          onChange={(e) => {
            const v = e.target.value
            onForm((f) => ({ ...f, category: v }))
          }}
          sx={{ minWidth: 180 }}
          slotProps={{
            select: {
              renderValue: (v) => (
                <Box sx={{ display: "flex", alignItems: "center", gap: 1 }}>
                  <CategoryIcon category={String(v)} fontSize="small" />
                  {categoryLabel(t, String(v))}
                </Box>
              ),
            },
          }}
        >
          {[...CATEGORIES, ...(CATEGORIES.some((c) => c === form.category) ? [] : [form.category])].map((c) => (
            <MenuItem key={c} value={c} sx={{ gap: 1 }}>
              <CategoryIcon category={c} fontSize="small" />
              {categoryLabel(t, c)}
            </MenuItem>
          ))}
        </TextField>
        <Button variant="outlined" size="small" disabled={looking} onClick={() => void findByAddress()}>
          {t("ed.place.geocodeBtn")}
        </Button>
        <Typography variant="caption" color="text.secondary" data-testid="place-coords">
          {form.lat !== null && form.lng !== null ? coordsText(form.lat, form.lng) : t("ed.place.noCoords")}
        </Typography>
      </Box>
    </Box>
  )
}
