// The page of one item: its editor at the top, everything linked to it below,
// and the rename, trash and hide dialogs every type shares.
import VisibilityOffOutlined from "@mui/icons-material/VisibilityOffOutlined"
import VisibilityOutlined from "@mui/icons-material/VisibilityOutlined"
import Box from "@mui/material/Box"
import Typography from "@mui/material/Typography"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { lazy, Suspense, useEffect, useMemo, useRef, useState } from "react"
import { useNavigate, useParams } from "react-router"
import { BrandSpinner } from "../../components/BrandSpinner"
import { errorMessage } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { isItemId, type Item } from "../../data/items"
import type { AccessLevel } from "../../data/levels"
import { itemQuery, levelsQuery } from "../../data/queries"
import { invalidateEverything, keyPrefix } from "../../data/queryKeys"
import { useI18n } from "../../i18n"
import { useHeader, type Crumb } from "../../shell/HeaderProvider"
import { HideDialog } from "../hidden/HideDialog"
import { useHiddenSet } from "../hidden/hiddenSet"
import { TrashDialog } from "../hidden/TrashDialog"
import { TrashedOrNotFound } from "../hidden/TrashedItem"
import { hostCountsQuery } from "../sections/hostCounts"
import { isProcedureReady } from "../../data/pendingProcedures"
import { itemTypeOf } from "../registry"
import type { PageMenu } from "./editorProps"
import { ItemEditor } from "./ItemEditor"
import { ItemPanels } from "./ItemPanels"
import { chatQuery, markChatRead, markItemSeen, mentionsQuery, unhide, type MentionRow } from "./itemReads"
import { itemCrumbName, sectionCrumb, sectionRouteOf, showsEditButton, showsHideButton } from "./pageRules"
import { TitleDialog } from "./TitleDialog"
import { afterDialogEntry } from "../../shell/afterDialogEntry"

type Dialog = "title" | "trash" | "hide" | null

// Owners and grantees, with the share dialog behind them, load with the first item page.
const AccessPanel = lazy(() => import("../../people/sharing/AccessPanel"))

const NO_MENTIONS: readonly MentionRow[] = []

interface ItemViewProps {
  item: Item
  level: AccessLevel | null
  /** The host counts have answered: the panels may show. */
  countsIn: boolean
  mentions: readonly MentionRow[]
  /** The item is in the user's hidden set. */
  isHidden: boolean
}

function ItemView({ item, level, countsIn, mentions, isHidden }: ItemViewProps) {
  const { t } = useI18n()
  const navigate = useNavigate()
  const client = useQueryClient()
  const [liveTitle, setLiveTitle] = useState("")
  const [showHidden, setShowHidden] = useState(false)
  const [dialog, setDialog] = useState<Dialog>(null)
  const isChat = item.type === "chat"
  // The type's own reads, once the database has them.
  const reads = new Set((itemTypeOf(item.type)?.page.reads ?? []).filter((r) => isProcedureReady(r)))
  const chat = useQuery({ ...chatQuery(item.id), enabled: isChat && reads.has("get_chat") })
  const marksRead = isChat && reads.has("mark_chat_read")

  // A chat opened here counts as read.
  const markRead = useWrite({
    write: markChatRead,
    invalidates: () => [keyPrefix("chats"), keyPrefix("navBadges")],
  }).mutate
  useEffect(() => {
    if (marksRead) markRead(item.id)
  }, [marksRead, item.id, markRead])
  const restore = useWrite({ write: unhide, invalidates: () => invalidateEverything })

  const name = itemCrumbName(item, liveTitle, chat.data, t)
  const crumb = sectionCrumb(item.type)
  const openDialog = (d: Dialog) => () => setDialog(d)
  const close = () => setDialog(null)
  useHeader(() => {
    const crumbs: Crumb[] = [{ label: "kelvoria", to: "/" }]
    if (crumb) crumbs.push({ label: t(crumb.labelKey), to: crumb.route })
    crumbs.push({ label: name, raw: true })
    return {
      crumbs,
      onEdit: showsEditButton(item.type) ? () => setDialog("title") : undefined,
      onHide: showsHideButton(item.type) ? () => setDialog("hide") : undefined,
    }
  }, [item.id, item.title, item.type, item.version, name, level, t])

  const menu: PageMenu = {
    toggles: [
      {
        key: "hidden",
        label: t("pg.entity.hidden"),
        icon: <VisibilityOutlined />,
        on: showHidden,
        toggle: () => setShowHidden((v) => !v),
      },
    ],
    actions: [
      isHidden
        ? {
            key: "restore",
            label: t("pg.hidden.restore"),
            icon: <VisibilityOffOutlined />,
            run: () => restore.mutate(item.id),
          }
        : { key: "hide", label: t("nav.toHide"), icon: <VisibilityOutlined />, run: () => setDialog("hide") },
    ],
  }

  const onTrashed = () => {
    setDialog(null)
    const route = sectionRouteOf(item.type)
    afterDialogEntry(() => {
      void navigate(route, { replace: true })
      void invalidateEverything(client)
    })
  }

  const host = useMemo(() => ({ id: item.id, type: item.type, name: item.title }), [item.id, item.type, item.title])

  return (
    <Box data-page="item" data-item-type={item.type}>
      <ItemEditor
        id={item.id}
        type={item.type}
        version={item.version}
        title={item.title ?? ""}
        body={item.body}
        menu={menu}
        onLiveTitle={setLiveTitle}
        onTrash={openDialog("trash")}
        level={level}
      />
      {countsIn && <ItemPanels host={host} showHidden={showHidden} mentions={mentions} />}
      {countsIn && (
        <Suspense fallback={null}>
          <Box sx={{ mt: 1.5 }}>
            <AccessPanel
              item={item.id}
              type={item.type}
              directChat={isChat && chat.data?.kind === "direct"}
              isOwner={level === "owner"}
            />
          </Box>
        </Suspense>
      )}
      {dialog === "title" && (
        <TitleDialog
          id={item.id}
          version={item.version}
          title={item.title ?? ""}
          onClose={close}
          onTrash={openDialog("trash")}
        />
      )}
      {dialog === "trash" && <TrashDialog id={item.id} title={item.title} onClose={close} onTrashed={onTrashed} />}
      {dialog === "hide" && (
        <HideDialog
          id={item.id}
          onClose={close}
          onHidden={(itself) => {
            setDialog(null)
            if (itself) void navigate("/")
          }}
        />
      )}
    </Box>
  )
}

/** Marks the item seen when it opens and again whenever its version moves on while open. */
function useSeenMarking(id: string, version: number | undefined) {
  const seen = useWrite({
    write: markItemSeen,
    invalidates: () => [keyPrefix("changedItems"), keyPrefix("commentedItems")],
  }).mutate
  const seenVersion = useRef<number | undefined>(undefined)
  const mark = useRef(() => seen(id))
  useEffect(() => {
    mark.current()
  }, [])
  useEffect(() => {
    if (version === undefined) return
    const before = seenVersion.current
    seenVersion.current = version
    // The first version read is the one the opening marked.
    if (before !== undefined && before !== version) mark.current()
  }, [version])
}

/** The bare crumbs while there is no item to name. */
function BareHeader() {
  useHeader(() => ({ crumbs: [{ label: "kelvoria", to: "/" }] }), [])
  return null
}

function NotFound() {
  const { t } = useI18n()
  return (
    <Box data-page="item">
      <BareHeader />
      <Typography data-testid="item-not-found">{t("pg.entity.notFound")}</Typography>
    </Box>
  )
}

function ItemPageFor({ id }: { id: string }) {
  // Everything the page needs is asked for at once; only the chat waits for the type.
  const item = useQuery(itemQuery(id))
  const levels = useQuery(levelsQuery([id]))
  const counts = useQuery(hostCountsQuery(id))
  const mentions = useQuery({ ...mentionsQuery(id), enabled: isProcedureReady("mentions_of") })
  const hidden = useHiddenSet()
  useSeenMarking(id, item.data?.version)

  if (item.isPending) {
    return (
      <Box data-page="item" sx={{ display: "flex", justifyContent: "center", py: 6 }}>
        <BareHeader />
        <BrandSpinner size={40} />
      </Box>
    )
  }
  if (item.isError) {
    return (
      <Box data-page="item">
        <BareHeader />
        <Typography color="error">{errorMessage(item.error)}</Typography>
      </Box>
    )
  }
  if (!item.data) return <TrashedOrNotFound id={id} notFound={<NotFound />} />
  return (
    <ItemView
      item={item.data}
      level={levels.data?.[id] ?? null}
      countsIn={counts.isSuccess}
      mentions={mentions.data ?? NO_MENTIONS}
      isHidden={hidden.set.has(id)}
    />
  )
}

export function ItemPage() {
  const { id = "" } = useParams()
  // An address that cannot name an item reads nothing: every read would only be refused.
  if (!isItemId(id)) return <NotFound />
  // A new id is a new page: typed title, hidden toggle and editors start afresh.
  return <ItemPageFor key={id} id={id} />
}
