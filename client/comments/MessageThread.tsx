// An item's message thread: its comments on an ordinary item page, the
// conversation itself on a chat's page. The thread is read whole and read
// again whenever the live channel reports a change of its messages.
import AddCommentOutlined from "@mui/icons-material/AddCommentOutlined"
import Box from "@mui/material/Box"
import Chip from "@mui/material/Chip"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react"
import { BrandSpinner } from "../components/BrandSpinner"
import { errorMessage } from "../components/errorText"
import { useWrite } from "../components/useWrite"
import { levelsQuery } from "../data/queries"
import { keyPrefix, queryKey } from "../data/queryKeys"
import { callRpc } from "../data/rpc"
import { useI18n } from "../i18n"
import { SectionCard } from "../items/sections/SectionCard"
import { useSession } from "../session/SessionProvider"
import { Composer } from "./Composer"
import { DeleteDialog } from "./DeleteDialog"
import { MessageItem, useMessageLook } from "./MessageItem"
import { messagesQuery, watchThread, type Message } from "./threadData"
import { canDelete, dayStarts } from "./threadRules"

export interface MessageThreadProps {
  anchor: string
  /** A chat's own thread: bubbles, day chips, never folded away. */
  chat?: boolean
  /** Names above other people's bubbles (group chats). */
  showAuthors?: boolean
  /** Position among the page's panels, for the order of the chips. */
  order?: number
}

/** Messages drawn at first, newest last; older ones follow as the list is scrolled up. */
export const FIRST_MESSAGES = 60
const MORE_MESSAGES = 200

/** Re-reads the thread on every change the channel reports, for as long as the thread is shown. */
function useLiveThread(anchor: string) {
  const client = useQueryClient()
  useEffect(
    () => watchThread(anchor, () => void client.invalidateQueries({ queryKey: queryKey("messages", anchor) })),
    [anchor, client],
  )
}

/** Comments seen: each time the count of a non-empty thread changes. */
function useCommentsSeen(anchor: string, count: number | undefined) {
  const seen = useWrite({
    write: (id: string) => callRpc("mark_item_seen", { p_item: id }),
    invalidates: () => [keyPrefix("commentedItems")],
  }).mutate
  useEffect(() => {
    if (count) seen(anchor)
  }, [anchor, count, seen])
}

/**
 * An open chat reads what arrives: the page marked it read as it opened, and
 * each later growth of the thread marks it again, so the unread counts and
 * the badge fall back at once instead of showing what is on screen as unread.
 */
function useChatRead(anchor: string, count: number | undefined) {
  const markRead = useWrite({
    write: (id: string) => callRpc("mark_chat_read", { p_chat: id }),
    invalidates: () => [keyPrefix("chats"), keyPrefix("navBadges")],
  }).mutate
  const last = useRef<{ anchor: string; count: number } | null>(null)
  useEffect(() => {
    if (count === undefined) return
    const before = last.current?.anchor === anchor ? last.current.count : null
    last.current = { anchor, count }
    if (before !== null && count > before) markRead(anchor)
  }, [anchor, count, markRead])
}

interface ListProps {
  messages: Message[]
  texts: string
  chat: boolean
  showAuthors: boolean
  me: string | null
  owner: boolean
  onDelete: (id: string) => void
}

function MessageList({ messages, texts, chat, showAuthors, me, owner, onDelete }: ListProps) {
  const look = useMessageLook()
  const { t } = look
  const { fmtDate } = look.formats
  const box = useRef<HTMLDivElement>(null)
  const top = useRef<HTMLDivElement>(null)
  const atEnd = useRef(true)
  const heightBefore = useRef<number | null>(null)
  const [limit, setLimit] = useState(FIRST_MESSAGES)
  const start = Math.max(0, messages.length - limit)
  const drawn = useMemo(() => messages.slice(start), [messages, start])
  const days = useMemo(() => (chat ? dayStarts(drawn) : null), [chat, drawn])

  // Older messages drawn above keep the ones in view where they were.
  useLayoutEffect(() => {
    const el = box.current
    if (el && heightBefore.current !== null) el.scrollTop += el.scrollHeight - heightBefore.current
    heightBefore.current = null
  }, [start])
  // The newest message stays in view while the reader is at the end.
  useLayoutEffect(() => {
    const el = box.current
    if (el && atEnd.current) el.scrollTop = el.scrollHeight
  }, [messages.length])

  useEffect(() => {
    const el = top.current
    if (start === 0 || !el || typeof IntersectionObserver === "undefined") return
    const io = new IntersectionObserver(
      ([entry]) => {
        if (!entry?.isIntersecting || !box.current) return
        heightBefore.current = box.current.scrollHeight
        setLimit((n) => n + MORE_MESSAGES)
      },
      { root: box.current, rootMargin: "300px 0px 0px 0px" },
    )
    io.observe(el)
    return () => io.disconnect()
  }, [start])

  return (
    <Box
      ref={box}
      data-message-list
      data-messages={messages.length}
      onScroll={(e) => {
        const el = e.currentTarget
        atEnd.current = el.scrollHeight - el.scrollTop - el.clientHeight < 40
      }}
      sx={{
        display: "flex",
        flexDirection: "column",
        gap: chat ? 0.5 : 1,
        maxHeight: chat ? "min(65vh, 720px)" : 480,
        overflowY: "auto",
        overflowAnchor: "none",
        px: 0.5,
      }}
    >
      {start > 0 && <div ref={top} style={{ minHeight: 1 }} />}
      {drawn.map((m, i) => (
        <Box key={m.id} sx={{ display: "contents" }}>
          {days?.has(i) && (
            <Box sx={{ display: "flex", justifyContent: "center", py: 0.5 }}>
              <Chip
                size="small"
                label={fmtDate(m.created_at, { day: "numeric", month: "long" })}
                sx={{ bgcolor: "action.hover" }}
                data-day
              />
            </Box>
          )}
          <MessageItem
            look={look}
            m={m}
            texts={texts}
            chat={chat}
            mine={me !== null && m.author_id === me}
            showAuthor={showAuthors}
            deletable={canDelete(m, me, owner)}
            onDelete={onDelete}
          />
        </Box>
      ))}
      {messages.length === 0 && (
        <Typography variant="body2" color="text.secondary" sx={{ py: 1 }} data-empty-text>
          {t(`${texts}.empty`)}
        </Typography>
      )}
    </Box>
  )
}

export function MessageThread({ anchor, chat = false, showAuthors = false, order = 0 }: MessageThreadProps) {
  const { t } = useI18n()
  const texts = chat ? "misc.messages" : "misc.comments"
  const me = useSession().session?.user.id ?? null
  const read = useQuery(messagesQuery(anchor))
  const levels = useQuery(levelsQuery([anchor]))
  const owner = levels.data?.[anchor] === "owner"
  const [opened, setOpened] = useState(false)
  const [deleting, setDeleting] = useState<string | null>(null)
  useLiveThread(anchor)
  useCommentsSeen(anchor, chat ? undefined : read.data?.length)
  useChatRead(anchor, chat ? read.data?.length : undefined)
  const onDelete = useCallback((id: string) => setDeleting(id), [])

  const empty = !chat && read.isSuccess && read.data.length === 0 && !opened
  const write = {
    key: "write",
    label: t(`${texts}.write`),
    icon: <AddCommentOutlined />,
    onClick: () => setOpened(true),
  }

  return (
    <SectionCard
      title={t(`${texts}.title`)}
      type="message"
      host
      scope="host"
      addButtons={chat ? [] : [write]}
      empty={empty}
      order={order}
    >
      <Box data-thread={anchor} data-mode={chat ? "chat" : "comments"} sx={{ px: 1, pb: 1 }}>
        {read.isPending ? (
          <Box sx={{ display: "flex", justifyContent: "center", py: 2 }}>
            <BrandSpinner size={22} />
          </Box>
        ) : read.isError ? (
          <Typography color="error" variant="body2" sx={{ py: 1 }}>
            {errorMessage(read.error)}
          </Typography>
        ) : (
          <MessageList
            messages={read.data}
            texts={texts}
            chat={chat}
            showAuthors={showAuthors}
            me={me}
            owner={owner}
            onDelete={onDelete}
          />
        )}
        <Composer anchor={anchor} texts={texts} />
      </Box>
      {deleting && <DeleteDialog id={deleting} anchor={anchor} texts={texts} onClose={() => setDeleting(null)} />}
    </SectionCard>
  )
}

export default MessageThread
