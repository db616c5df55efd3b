import Autocomplete from "@mui/material/Autocomplete"
import Box from "@mui/material/Box"
import Card from "@mui/material/Card"
import CardContent from "@mui/material/CardContent"
import Divider from "@mui/material/Divider"
import FormControl from "@mui/material/FormControl"
import FormControlLabel from "@mui/material/FormControlLabel"
import FormHelperText from "@mui/material/FormHelperText"
import InputLabel from "@mui/material/InputLabel"
import MenuItem from "@mui/material/MenuItem"
import Select from "@mui/material/Select"
import Stack from "@mui/material/Stack"
import Switch from "@mui/material/Switch"
import TextField from "@mui/material/TextField"
import ToggleButton from "@mui/material/ToggleButton"
import ToggleButtonGroup from "@mui/material/ToggleButtonGroup"
import Typography from "@mui/material/Typography"
import { useId, useMemo, type ReactNode } from "react"
import { useI18n, type Language } from "../../i18n"
import {
  DEFAULT_CHAT_ENTER,
  DEFAULT_DATE_ORDER,
  DEFAULT_TIME_FORMAT,
  defaultLanguage,
  useChatEnter,
  useDateOrder,
  useLanguagePref,
  useShowChanged,
  useThemeMode,
  useTimeFormat,
  useTimeZone,
} from "../../prefs"
import { useHeader } from "../../shell/HeaderProvider"
import {
  AUTO_ZONE,
  CHAT_ENTER_CHOICES,
  DATE_ORDER_CHOICES,
  LANGUAGE_CHOICES,
  TIME_FORMAT_CHOICES,
  platformTimeZones,
  shownChoice,
  shownTimeZone,
  timeZoneChoices,
  type Choice,
} from "../settings/settingsOptions"

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Box component="section">
      <Typography variant="subtitle1" component="h2" sx={{ fontWeight: 600, mb: 1.5 }}>
        {title}
      </Typography>
      <Stack spacing={2.5}>{children}</Stack>
    </Box>
  )
}

interface ChoiceSelectProps<V extends string> {
  label: string
  helper?: string
  choices: readonly Choice<V>[]
  value: V
  onChange: (value: V) => void
}

function ChoiceSelect<V extends string>({ label, helper, choices, value, onChange }: ChoiceSelectProps<V>) {
  const { t } = useI18n()
  const id = useId()
  return (
    <FormControl fullWidth size="small">
      <InputLabel id={`${id}-label`}>{label}</InputLabel>
      <Select labelId={`${id}-label`} label={label} value={value} onChange={(e) => onChange(e.target.value as V)}>
        {choices.map((c) => (
          <MenuItem key={c.value} value={c.value}>
            {t(c.label)}
          </MenuItem>
        ))}
      </Select>
      {helper !== undefined && <FormHelperText>{helper}</FormHelperText>}
    </FormControl>
  )
}

function TimeZoneField() {
  const { t } = useI18n()
  const [stored, setZone] = useTimeZone()
  const zones = useMemo(() => platformTimeZones(), [])
  const choices = useMemo(() => timeZoneChoices(stored, zones), [stored, zones])
  return (
    <Autocomplete
      options={choices}
      value={shownTimeZone(stored)}
      disableClearable
      autoHighlight
      // Emptying the field is not a zone: it means the automatic one.
      onChange={(_, zone) => void setZone(zone || AUTO_ZONE)}
      getOptionLabel={(zone) => (zone === AUTO_ZONE ? t("settings.timezoneAuto") : zone)}
      renderInput={(params) => (
        <TextField {...params} label={t("settings.timezone")} helperText={t("settings.timezoneHelp")} />
      )}
    />
  )
}

/** The user's preferences; every control writes its preference at once. */
export function SettingsPage() {
  const { t } = useI18n()
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }, { label: t("nav.settings") }] }), [t])

  const [lang, setLang] = useLanguagePref()
  const [timeFormat, setTimeFormat] = useTimeFormat()
  const [dateOrder, setDateOrder] = useDateOrder()
  const [showChanged, setShowChanged] = useShowChanged()
  const [chatEnter, setChatEnter] = useChatEnter()
  const [mode, setMode] = useThemeMode()

  return (
    <Box data-page="settings" sx={{ display: "flex", justifyContent: "center", p: { xs: 1, sm: 2 } }}>
      <Card sx={{ width: "100%", maxWidth: 560, minWidth: 0 }}>
        <CardContent>
          <Typography variant="h5" component="h1" sx={{ fontWeight: 700, mb: 3 }}>
            {t("nav.settings")}
          </Typography>
          <Stack spacing={3} divider={<Divider />}>
            <Section title={t("settings.localeSection")}>
              <ChoiceSelect<Language>
                label={t("settings.language")}
                helper={t("settings.languageHelp")}
                choices={LANGUAGE_CHOICES}
                value={shownChoice(LANGUAGE_CHOICES, lang, defaultLanguage())}
                onChange={(v) => void setLang(v)}
              />
              <TimeZoneField />
              <ChoiceSelect
                label={t("settings.timeFormat")}
                choices={TIME_FORMAT_CHOICES}
                value={shownChoice(TIME_FORMAT_CHOICES, timeFormat, DEFAULT_TIME_FORMAT)}
                onChange={(v) => void setTimeFormat(v)}
              />
              <ChoiceSelect
                label={t("settings.dateOrder")}
                choices={DATE_ORDER_CHOICES}
                value={shownChoice(DATE_ORDER_CHOICES, dateOrder, DEFAULT_DATE_ORDER)}
                onChange={(v) => void setDateOrder(v)}
              />
            </Section>
            <Section title={t("settings.displaySection")}>
              <FormControlLabel
                control={
                  <Switch checked={showChanged === true} onChange={(e) => void setShowChanged(e.target.checked)} />
                }
                label={t("settings.showChanged")}
              />
            </Section>
            <Section title={t("settings.chatSection")}>
              <ChoiceSelect
                label={t("settings.enterKey")}
                helper={t("settings.enterKeyHelp")}
                choices={CHAT_ENTER_CHOICES}
                value={shownChoice(CHAT_ENTER_CHOICES, chatEnter, DEFAULT_CHAT_ENTER)}
                onChange={(v) => void setChatEnter(v)}
              />
            </Section>
            <Section title={t("settings.themeSection")}>
              <ToggleButtonGroup
                exclusive
                value={mode}
                // Pressing the selected button reports null: the mode stays.
                onChange={(_, next: unknown) => {
                  if ((next === "light" || next === "dark") && next !== mode) void setMode(next)
                }}
                sx={{ "& .MuiToggleButton-root": { textTransform: "none", px: 2.5 } }}
              >
                <ToggleButton value="light">{t("settings.theme.light")}</ToggleButton>
                <ToggleButton value="dark">{t("settings.theme.dark")}</ToggleButton>
              </ToggleButtonGroup>
            </Section>
          </Stack>
        </CardContent>
      </Card>
    </Box>
  )
}
