// An offer seen before answering it: who offers what at which level, the
// three answers, and a dimmed look at the item.
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import Paper from "@mui/material/Paper"
import Stack from "@mui/material/Stack"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useMemo } from "react"
import { useNavigate, useParams } from "react-router"
import { useToast } from "../../components/ToastHost"
import { userErrorText } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { sanitizeNoteHtml } from "../../content/note/sanitize"
import { keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { pageTypeName } from "../../items/registry/typeNames"
import { useHeader } from "../../shell/HeaderProvider"
import { answerOffer, hideOffer, offerPreviewQuery, type OfferPreview } from "./sharingApi"

type Answer = "hide" | "decline" | "accept"

const PREVIEW_LEVEL_KEYS: Record<string, string> = {
  reader: "pg.preview.level.reader",
  commenter: "pg.preview.level.commenter",
  editor: "pg.preview.level.editor",
}

function Preview({ id, offer }: { id: string; offer: OfferPreview }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const toast = useToast()
  const body = useMemo(() => (offer.body ? sanitizeNoteHtml(offer.body) : null), [offer.body])
  const answer = useWrite({
    write: (a: Answer) =>
      a === "hide"
        ? hideOffer(offer.owner_id, id, true)
        : answerOffer({ item_id: id, level: offer.level }, a === "accept"),
    invalidates: () => [keyPrefix("pendingOffers")],
    onSuccess: (_r, a) => {
      if (a === "accept") void navigate(`/item/${id}`)
      else void navigate(-1)
    },
    onError: (e) => toast(userErrorText(e), "error"),
  })
  const level = PREVIEW_LEVEL_KEYS[offer.level] ? t(PREVIEW_LEVEL_KEYS[offer.level]) : offer.level
  return (
    <Stack spacing={2}>
      <Paper variant="outlined" sx={{ p: 2 }} data-testid="offer-box">
        <Typography>
          {t("pg.preview.offersAccess", { name: offer.owner_name || t("pg.preview.userFallback") })}{" "}
          <b data-testid="offer-level">{level}</b>
        </Typography>
        <Stack direction="row" spacing={1} sx={{ mt: 1.5, justifyContent: "flex-end" }}>
          <Button disabled={answer.isPending} onClick={() => answer.mutate("hide")}>
            {t("pg.preview.hide")}
          </Button>
          <Button disabled={answer.isPending} onClick={() => answer.mutate("decline")}>
            {t("pg.preview.decline")}
          </Button>
          <Button
            variant="contained"
            disabled={answer.isPending}
            onClick={() => answer.mutate("accept")}
            data-testid="offer-accept"
          >
            {t("pg.preview.accept")}
          </Button>
        </Stack>
      </Paper>
      <Box sx={{ opacity: 0.55, pointerEvents: "none", userSelect: "none" }} inert data-testid="offer-preview">
        <Stack direction="row" spacing={1} alignItems="center" sx={{ mb: 1 }}>
          <Typography variant="h6" component="h1" sx={{ overflowWrap: "anywhere" }}>
            {offer.title || t("pg.untitled")}
          </Typography>
          <Chip size="small" label={pageTypeName(offer.type)} />
        </Stack>
        {body ? (
          <Box sx={{ "& img": { maxWidth: "100%" } }} dangerouslySetInnerHTML={{ __html: body }} />
        ) : (
          <Typography color="text.secondary">{t("pg.preview.contentAfterAccept")}</Typography>
        )}
      </Box>
    </Stack>
  )
}

export function OfferPreviewPage() {
  const { t } = useI18n()
  const { id = "" } = useParams()
  const offer = useQuery(offerPreviewQuery(id))
  const title = offer.data?.title || t("pg.preview.offerFallback")
  useHeader(
    () => ({
      crumbs: [
        { label: "kelvoria", to: "/" },
        { label: title, raw: true },
      ],
    }),
    [title],
  )
  return (
    <Box data-page="preview" sx={{ display: "flex", justifyContent: "center", p: { xs: 1, sm: 2 } }}>
      <Box sx={{ width: "100%", maxWidth: 720, minWidth: 0 }}>
        {offer.isError && <Typography color="error">{userErrorText(offer.error)}</Typography>}
        {offer.isSuccess && !offer.data && (
          <Typography data-testid="offer-unavailable">{t("pg.preview.unavailable")}</Typography>
        )}
        {offer.data && <Preview key={id} id={id} offer={offer.data} />}
      </Box>
    </Box>
  )
}
