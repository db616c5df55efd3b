// A file's item page: its title card, then the file with its preview, who
// created it and when, and its versions. Its own chunk, loaded on first use.
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { itemCreatorQuery, itemQuery } from "../../data/queries"
import { useI18n } from "../../i18n"
import { useFormats } from "../../i18n/useFormats"
import type { ItemEditorProps } from "../../items/item/editorProps"
import { SimpleTitleEditor } from "../../items/item/SimpleTitleEditor"
import { FileBlock } from "./FileBlock"
import { FileVersionsPanel } from "./FileVersionsPanel"

function CreatedLine({ id }: { id: string }) {
  const { t } = useI18n()
  const { fmtDateTime } = useFormats()
  const item = useQuery(itemQuery(id)).data
  const creator = useQuery(itemCreatorQuery(id)).data
  const when = item?.created_at ? fmtDateTime(item.created_at) : ""
  const who = creator ? (creator.isMe ? t("misc.you") : (creator.name ?? "")) : ""
  if (!when && !who) return null
  return (
    <Typography variant="caption" color="text.secondary" component="p" sx={{ mt: 1 }}>
      {t("misc.created")} {[when, who].filter(Boolean).join(" · ")}
    </Typography>
  )
}

export default function FileEditor(props: ItemEditorProps) {
  const mayWrite = props.level === "owner" || props.level === "editor"
  return (
    <SimpleTitleEditor {...props}>
      <FileBlock id={props.id} />
      <CreatedLine id={props.id} />
      {props.level && <FileVersionsPanel id={props.id} mayWrite={mayWrite} isOwner={props.level === "owner"} />}
      {props.children}
    </SimpleTitleEditor>
  )
}
