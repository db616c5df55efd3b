// Offers of one item type waiting for the user's answer, on top of its section.
import HourglassEmptyOutlined from "@mui/icons-material/HourglassEmptyOutlined"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useNavigate } from "react-router"
import { useWrite } from "../../components/useWrite"
import { invalidateSectionKeys, keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { sectionType } from "../../items/registry"
import { answerOffer, pendingOffersQuery, sectionOfType, type PendingOffer } from "./sharingApi"

const PENDING_LEVEL_KEYS: Record<string, string> = {
  reader: "ui.pending.levelReader",
  commenter: "ui.pending.levelCommenter",
  editor: "ui.pending.levelEditor",
}

/** The offers of that section's types that are not put aside. */
export function offersOfSection(offers: readonly PendingOffer[], type: string): PendingOffer[] {
  return offers.filter((o) => !o.hidden && sectionOfType(o.type) === type)
}

export function PendingOffersList({ type, onAnswered }: { type: string; onAnswered?: () => void }) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const offers = useQuery(pendingOffersQuery())
  const answer = useWrite({
    write: ({ offer, accept }: { offer: PendingOffer; accept: boolean }) => answerOffer(offer, accept),
    invalidates: () => async (c) => {
      await Promise.all(
        [keyPrefix("pendingOffers"), keyPrefix("chats"), keyPrefix("navBadges")].map((queryKey) =>
          c.invalidateQueries({ queryKey }),
        ),
      )
      const keys = sectionType(type)?.section.read.keys
      if (keys) await invalidateSectionKeys(c, keys)
    },
    onSuccess: () => onAnswered?.(),
  })
  const rows = offersOfSection(offers.data ?? [], type)
  if (rows.length === 0) return null
  return (
    <Box data-testid="pending-offers">
      {rows.map((o) => {
        const line =
          o.level === "owner"
            ? t(o.type === "chat" ? "ui.pending.chatInvite" : "ui.pending.invited")
            : t("ui.pending.offeredAccess", {
                level: PENDING_LEVEL_KEYS[o.level] ? t(PENDING_LEVEL_KEYS[o.level]) : o.level,
              })
        return (
          <Box
            key={o.item_id}
            role="link"
            data-pending-offer={o.title ?? ""}
            onClick={() => void navigate(`/preview/${o.item_id}`)}
            sx={{
              display: "flex",
              alignItems: "center",
              gap: 1,
              px: 1,
              py: 0.75,
              opacity: 0.55,
              bgcolor: "action.hover",
              cursor: "pointer",
              borderBottom: 1,
              borderColor: "divider",
            }}
          >
            <HourglassEmptyOutlined fontSize="small" />
            <Box sx={{ flex: 1, minWidth: 0 }}>
              <Typography variant="body2" sx={{ overflowWrap: "anywhere" }}>
                {o.title || o.from_name || t("ui.common.untitled")}
              </Typography>
              <Typography variant="caption" color="text.secondary">
                {line}
              </Typography>
            </Box>
            <Button
              size="small"
              disabled={answer.isPending}
              onClick={(e) => {
                e.stopPropagation()
                answer.mutate({ offer: o, accept: false })
              }}
            >
              {t("ui.pending.decline")}
            </Button>
            <Button
              size="small"
              variant="contained"
              disabled={answer.isPending}
              onClick={(e) => {
                e.stopPropagation()
                answer.mutate({ offer: o, accept: true })
              }}
            >
              {t("ui.pending.accept")}
            </Button>
          </Box>
        )
      })}
    </Box>
  )
}

export default PendingOffersList
