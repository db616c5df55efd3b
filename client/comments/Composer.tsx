// Writing a message: staged references, the text and Send. Enter sends or
// makes a new line by the user's preference.
import AddLinkOutlined from "@mui/icons-material/AddLinkOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import IconButton from "@mui/material/IconButton"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useState } from "react"
import { errorMessage } from "../components/errorText"
import { useWrite } from "../components/useWrite"
import type { SearchHit } from "../data/search"
import { keyPrefix } from "../data/queryKeys"
import { useI18n } from "../i18n"
import { TypeIcon } from "../items/registry/TypeIcon"
import { useChatEnter } from "../prefs"
import { RefDialog } from "./RefDialog"
import { sendMessage } from "./threadData"
import { canSend, enterAction } from "./threadRules"

export function Composer({ anchor, texts }: { anchor: string; texts: string }) {
  const { t } = useI18n()
  const [enter] = useChatEnter()
  const [text, setText] = useState("")
  const [staged, setStaged] = useState<SearchHit[]>([])
  const [picking, setPicking] = useState(false)
  const [error, setError] = useState<string | null>(null)
  const send = useWrite({
    write: sendMessage,
    // A failed reference still leaves the message posted: the thread reads again either way.
    invalidates: () => [keyPrefix("messages", anchor)],
    onMutate: () => setError(null),
    // Only what went out is cleared: text typed or references staged while
    // the send ran are the next message and stay.
    onSuccess: (_id, sent) => {
      setText((now) => (now.trim() === sent.body ? "" : now))
      setStaged((now) => now.filter((s) => !sent.refs.includes(s.id)))
    },
    onError: (e) => setError(errorMessage(e)),
  })
  const ready = canSend(text, staged.length, send.isPending)
  const go = () => {
    if (ready) send.mutate({ anchor, body: text.trim(), refs: staged.map((s) => s.id) })
  }

  return (
    <Box data-composer aria-busy={send.isPending} sx={{ pt: 1 }}>
      {staged.length > 0 && (
        <Box sx={{ display: "flex", flexWrap: "wrap", gap: 0.5, pb: 0.5 }}>
          {staged.map((s) => (
            <Chip
              key={s.id}
              size="small"
              variant="outlined"
              icon={<TypeIcon type={s.type} fontSize="small" />}
              label={s.title ? s.title : t("misc.noTitle")}
              onDelete={() => setStaged((all) => all.filter((x) => x.id !== s.id))}
              data-staged={s.id}
            />
          ))}
        </Box>
      )}
      <Box sx={{ display: "flex", alignItems: "flex-end", gap: 0.5 }}>
        <Tooltip title={t("misc.messages.linkObject")}>
          <IconButton aria-label={t("misc.messages.linkObject")} onClick={() => setPicking(true)}>
            <AddLinkOutlined />
          </IconButton>
        </Tooltip>
        <TextField
          fullWidth
          multiline
          maxRows={4}
          size="small"
          placeholder={t(`${texts}.placeholder`)}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            const action = enterAction(
              {
                key: e.key,
                shiftKey: e.shiftKey,
                ctrlKey: e.ctrlKey,
                metaKey: e.metaKey,
                isComposing: e.nativeEvent.isComposing,
              },
              enter,
            )
            if (action !== "send") return
            e.preventDefault()
            go()
          }}
          slotProps={{ htmlInput: { "aria-label": t(`${texts}.placeholder`) } }}
        />
        <Button variant="contained" disabled={!ready} onClick={go}>
          {t("misc.messages.send")}
        </Button>
      </Box>
      {error && (
        <Typography variant="body2" color="error" role="alert" sx={{ mt: 0.5, overflowWrap: "anywhere" }}>
          {error}
        </Typography>
      )}
      {picking && (
        <RefDialog
          onClose={() => setPicking(false)}
          onPick={(hit) => {
            setStaged((all) => (all.some((x) => x.id === hit.id) ? all : [...all, hit]))
            setPicking(false)
          }}
        />
      )}
    </Box>
  )
}
