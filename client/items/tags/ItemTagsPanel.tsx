// The tags on an item page: the item's tags as chips, a field that puts an
// existing or a new tag on it, and each chip's delete that takes it off.
import CancelIcon from "@mui/icons-material/Cancel"
import Autocomplete from "@mui/material/Autocomplete"
import Box from "@mui/material/Box"
import Chip from "@mui/material/Chip"
import Paper from "@mui/material/Paper"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query"
import { useState } from "react"
import { useNavigate } from "react-router"
import { userErrorText } from "../../components/errorText"
import { useToast } from "../../components/ToastHost"
import { queryKey } from "../../data/queryKeys"
import { itemTags, listTags, tagItem, untagItem } from "../../data/tags"
import { useI18n } from "../../i18n"
import { TagColours, TagDot } from "./TagColours"

export function ItemTagsPanel({ host }: { host: string }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const toast = useToast()
  const client = useQueryClient()
  const onItem = useQuery({ queryKey: queryKey("tags", host), queryFn: () => itemTags(host) })
  const all = useQuery({ queryKey: queryKey("tags"), queryFn: listTags })
  const [text, setText] = useState("")
  const [colour, setColour] = useState<string | null>(null)

  // ["tags"] also covers every host's tags: a new tag shows in all suggestions.
  const refresh = () =>
    Promise.all([
      client.invalidateQueries({ queryKey: ["tags"] }),
      client.invalidateQueries({ queryKey: queryKey("tagCounts") }),
    ])
  const add = useMutation({
    mutationFn: (name: string) => tagItem(host, name, colour),
    onSuccess: async () => {
      setText("")
      setColour(null)
      await refresh()
    },
    onError: (e) => toast(userErrorText(e)),
  })
  const remove = useMutation({
    mutationFn: (name: string) => untagItem(host, name),
    onSuccess: refresh,
    onError: (e) => toast(userErrorText(e)),
  })

  const tags = onItem.data ?? []
  const carried = new Set(tags.map((x) => x.name))
  const suggestions = (all.data ?? []).map((x) => x.name).filter((n) => !carried.has(n))
  const submit = (value: string | null) => {
    const name = value?.trim() ?? ""
    if (name === "" || add.isPending) return
    add.mutate(name)
  }

  return (
    <Paper variant="outlined" data-testid="item-tags" sx={{ p: 1.5, display: "flex", flexDirection: "column", gap: 1 }}>
      <Typography variant="subtitle2">{t("sections.tag")}</Typography>
      {tags.length > 0 && (
        <Box sx={{ display: "flex", flexWrap: "wrap", gap: 0.75 }}>
          {tags.map((tag) => (
            <Chip
              key={tag.id}
              data-tag={tag.name}
              size="small"
              variant="outlined"
              icon={<TagDot color={tag.color} size={10} />}
              label={tag.name}
              onClick={() => void navigate(`/tag/${tag.id}`)}
              onDelete={() => remove.mutate(tag.name)}
              deleteIcon={<CancelIcon aria-label={`${t("sec.common.unlink")} ${tag.name}`} aria-hidden={false} />}
              sx={{ borderColor: tag.color ?? undefined, pl: 0.5 }}
            />
          ))}
        </Box>
      )}
      <Autocomplete
        freeSolo
        size="small"
        options={suggestions}
        inputValue={text}
        onInputChange={(_e, v) => setText(v)}
        // Picking a suggestion or pressing Enter on typed text adds at once.
        onChange={(_e, v) => submit(v)}
        value={null}
        disabled={add.isPending}
        renderInput={(params) => (
          <TextField
            {...params}
            placeholder={t("ui.combo.tagPlaceholder")}
            slotProps={{ htmlInput: { ...params.inputProps, "aria-label": t("ui.combo.tagTitle") } }}
          />
        )}
      />
      {text.trim() !== "" && !carried.has(text.trim()) && (
        <TagColours value={colour} onPick={(c) => setColour((prev) => (prev === c ? null : c))} />
      )}
    </Paper>
  )
}
