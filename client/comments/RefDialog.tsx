// Finds an item to reference from a message: the search runs only while the
// dialog is open and the text is not blank.
import DialogContent from "@mui/material/DialogContent"
import DialogTitle from "@mui/material/DialogTitle"
import List from "@mui/material/List"
import ListItemButton from "@mui/material/ListItemButton"
import ListItemIcon from "@mui/material/ListItemIcon"
import ListItemText from "@mui/material/ListItemText"
import TextField from "@mui/material/TextField"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState } from "react"
import { queryKey } from "../data/queryKeys"
import { searchText, type SearchHit } from "../data/search"
import { useI18n } from "../i18n"
import { TypeIcon } from "../items/registry/TypeIcon"
import { typeName } from "../items/registry/typeNames"
import { AppDialog } from "../shell/AppDialog"

export function RefDialog({ onPick, onClose }: { onPick: (hit: SearchHit) => void; onClose: () => void }) {
  const { t } = useI18n()
  const [text, setText] = useState("")
  const q = text.trim()
  const hits = useQuery({ queryKey: queryKey("refSearch", q), queryFn: () => searchText(q), enabled: q !== "" })
  return (
    <AppDialog open onClose={onClose} maxWidth="xs" fullWidth data-testid="ref-dialog">
      <DialogTitle>{t("misc.messages.linkObject")}</DialogTitle>
      <DialogContent>
        <TextField
          autoFocus
          fullWidth
          size="small"
          placeholder={t("misc.messages.searchAll")}
          value={text}
          onChange={(e) => setText(e.target.value)}
          slotProps={{ htmlInput: { "aria-label": t("misc.messages.searchAll") } }}
          sx={{ mt: 1 }}
        />
        {q !== "" && hits.isFetching && !hits.data ? (
          <Typography variant="body2" color="text.secondary" sx={{ mt: 1.5 }}>
            {t("misc.messages.searching")}
          </Typography>
        ) : q !== "" && hits.data?.length === 0 ? (
          <Typography variant="body2" color="text.secondary" sx={{ mt: 1.5 }}>
            {t("misc.messages.notFound")}
          </Typography>
        ) : (
          q !== "" && (
            <List dense>
              {hits.data?.map((h) => (
                <ListItemButton key={h.id} onClick={() => onPick(h)} data-hit={h.id}>
                  <ListItemIcon sx={{ minWidth: 32 }}>
                    <TypeIcon type={h.type} fontSize="small" />
                  </ListItemIcon>
                  <ListItemText
                    primary={h.title ? h.title : t("misc.noTitle")}
                    secondary={typeName(h.type)}
                    slotProps={{ primary: { sx: { overflowWrap: "anywhere" } } }}
                  />
                </ListItemButton>
              ))}
            </List>
          )
        )}
      </DialogContent>
    </AppDialog>
  )
}
