// What a section panel on an item page adds to its rows and header: the
// relation icons, the unlink and link-directly buttons, the add button, and
// the dialogs behind them.
import AddLinkOutlined from "@mui/icons-material/AddLinkOutlined"
import AddOutlined from "@mui/icons-material/AddOutlined"
import LinkOffOutlined from "@mui/icons-material/LinkOffOutlined"
import IconButton from "@mui/material/IconButton"
import Tooltip from "@mui/material/Tooltip"
import { useQuery, useQueryClient } from "@tanstack/react-query"
import { useCallback, useMemo, useState, type ReactNode } from "react"
import { userErrorText } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import { invalidateKeys } from "../../data/queryKeys"
import { useToast } from "../../components/ToastHost"
import type { TreeNode, TreeRow } from "../../data/trees"
import { useI18n } from "../../i18n"
import type { HostRowParts } from "../sections/ItemTree"
import type { AddButton } from "../sections/SectionCard"
import { invalidateSection, offeredPlan } from "../registry"
import { AddToDialog } from "./AddToDialog"
import {
  alreadyLinked,
  attachRule,
  isLinkPanel,
  runLinkPlan,
  unlinkRule,
  type LinkHost,
  type LinkPlan,
  type PickerProps,
} from "./linkRules"
import { panelTexts } from "./panelTexts"
import { RelationIcons } from "./RelationIcons"
import { hostRelationsQuery, relationList, removableRelation } from "./relationList"
import { UnlinkDialog } from "./UnlinkDialog"

export interface HostLinks {
  hostRow: HostRowParts
  /** The "+" of the panel's header (and of its chip when the panel is empty); null when there is no add. */
  addButton: AddButton | null
  /** The add and unlink dialogs, to be mounted inside the panel. */
  dialogs: ReactNode
}

interface Unlinking {
  name: string | null
  plan: LinkPlan
}

const NO_IDS: readonly string[] = []

/**
 * The links of a panel of type `panel` on `host`; null outside host mode and
 * for panels whose links are their own type's business. `picker` draws the
 * panel's section for the add dialog. Only plans whose procedures exist are offered.
 */
export function useHostLinks(
  panel: string,
  host: LinkHost | undefined,
  rows: readonly TreeRow[],
  picker: (p: PickerProps) => ReactNode,
): HostLinks | null {
  const { t } = useI18n()
  const toast = useToast()
  const client = useQueryClient()
  const active = !!host && isLinkPanel(panel) && panelTexts(panel) !== null
  const ids = useMemo(() => (active ? [...new Set(rows.map((r) => r.id))] : NO_IDS), [active, rows])
  const relations = useQuery({ ...hostRelationsQuery(host?.id ?? "", ids), enabled: active && ids.length > 0 })
  const [adding, setAdding] = useState(false)
  const [unlinking, setUnlinking] = useState<Unlinking | null>(null)

  // After a link or unlink: the panel's reads with and without host, the
  // host's counts, and its relations (a row's remaining kinds decide the next unlink).
  const refresh = useCallback(async () => {
    if (!host || !isLinkPanel(panel)) return
    await Promise.all([invalidateSection(client, panel), invalidateKeys(client, "hostRelations", host.id)])
  }, [client, host, panel])
  const attachRow = useWrite({
    write: runLinkPlan,
    invalidates: () => refresh,
    onError: (e) => toast(userErrorText(e)),
  }).mutate

  const relationData = relations.data
  const hostRow = useMemo<HostRowParts>(() => {
    if (!active || !host || !isLinkPanel(panel)) return {}
    const listOf = (node: TreeNode) => relationList(relationData?.[node.id], node)
    const button = (label: string, icon: ReactNode, onClick: () => void, marker: string) => (
      <Tooltip title={label}>
        <IconButton
          size="small"
          aria-label={label}
          data-action={marker}
          onClick={(e) => {
            e.stopPropagation()
            onClick()
          }}
        >
          {icon}
        </IconButton>
      </Tooltip>
    )
    return {
      lead: (node) => <RelationIcons relations={listOf(node)} />,
      end: (node) => {
        if (node.rel_kind) {
          const rel = removableRelation(listOf(node))
          const plan = rel
            ? offeredPlan(unlinkRule(panel, host, { id: node.id, type: node.type, title: node.title }, rel))
            : null
          if (!plan) return null
          return button(
            t("ui.tree.unlink"),
            <LinkOffOutlined fontSize="small" />,
            () => setUnlinking({ name: node.title, plan }),
            "unlink",
          )
        }
        const plan = offeredPlan(attachRule(panel, host, { id: node.id, type: node.type, title: node.title }))
        if (!plan) return null
        return button(t("ui.tree.attach"), <AddLinkOutlined fontSize="small" />, () => attachRow(plan), "attach")
      },
    }
  }, [active, host, panel, relationData, t, attachRow])

  if (!active || !host || !isLinkPanel(panel)) return null
  const texts = panelTexts(panel)!
  // The add button stands for picking an item of the panel's type, once its calls exist.
  const probe = { id: "", type: panel, title: "probe" }
  const addButton: AddButton | null = offeredPlan(attachRule(panel, host, probe))
    ? { key: "link", label: t(texts.add), icon: <AddOutlined fontSize="small" />, onClick: () => setAdding(true) }
    : null

  const dialogs = (
    <>
      {adding && (
        <AddToDialog
          panel={panel}
          host={host}
          titleKey={texts.addTo}
          exclude={alreadyLinked(panel, host.id, rows)}
          picker={picker}
          attach={async (id, type) => {
            const plan = offeredPlan(attachRule(panel, host, { id, type }))
            if (!plan) return
            await runLinkPlan(plan)
            void refresh()
          }}
          onClose={() => setAdding(false)}
        />
      )}
      {unlinking && (
        <UnlinkDialog
          texts={texts}
          name={unlinking.name}
          plan={unlinking.plan}
          onClose={() => setUnlinking(null)}
          onUnlinked={() => {
            setUnlinking(null)
            void refresh()
          }}
        />
      )}
    </>
  )
  return { hostRow, addButton, dialogs }
}
