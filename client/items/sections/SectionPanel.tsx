// One section card: puts together its reads, its view state, its create
// buttons and its controls, and gives way to a chip when it shows nothing.
import { useMemo } from "react"
import type { TreeNode } from "../../data/trees"
import { useI18n } from "../../i18n"
import { useHostLinks } from "../links/useHostLinks"
import { sectionType, useReadsAheadSince } from "../registry"
import { cardControls } from "./cardControls"
import { ItemTree } from "./ItemTree"
import { PendingOffers } from "./pendingOffers"
import { SectionCard, type AddButton } from "./SectionCard"
import type { SectionProps } from "./sectionProps"
import { useShowAllScope } from "./ShowAllScope"
import { emptyTextKey } from "./treeView"
import { useCardState, useCardView } from "./useCardView"
import { useCreateButtons } from "./useCreateButtons"
import { useSectionRows } from "./useSectionRows"
import { SectionBody } from "./SectionBody"
import { useCardEmptiness } from "./useCardEmptiness"

export type { AccessView, HostRef, SectionProps } from "./sectionProps"

// i18n-keys: sections.*, sec.common.empty, sec.mail.empty, sec.common.notFound, sec.common.noOrphans
export function SectionPanel({ type: code, ...props }: SectionProps & { type: string }) {
  const type = sectionType(code)
  if (!type) throw new Error(`no section for ${code}`)
  const spec = type.section
  const { home = false, filter, host, pick, exclude, access, select, order = 0, hostRow } = props
  const { t } = useI18n()
  const s = useCardState(spec)
  const scopeAll = useShowAllScope()
  const showAll = s.ownHidden || scopeAll
  const scope = host ? "host" : home ? "home" : "page"

  // Pickers and host panels read on mount as before; only the page's own cards were read ahead.
  const plainCard = !host && !pick && !select && !access
  const aheadSince = useReadsAheadSince()
  const { rows, answered, knownEmpty, hidden } = useSectionRows(code, host, showAll, plainCard ? aheadSince : null)
  // On an item page: relation icons, unlink and link-directly on the rows, and the add button.
  const links = useHostLinks(code, host, rows, (p) => <SectionPanel type={code} {...p} />)
  const keep = (access ?? select)?.ids
  const { shown, up, search } = useCardView(s, { type: code, spec, rows, host, filter, keep })

  const { showsNothing, empty } = useCardEmptiness(type.code, {
    host,
    pick,
    access,
    search: search,
    answered,
    knownEmpty,
    rowCount: rows.length,
    shown,
    up,
    pendingOn: s.pendingOn,
  })

  const create = useCreateButtons({ type, host, plainCard, pick })
  const addButtons: AddButton[] = links?.addButton ? [links.addButton, ...create.buttons] : create.buttons
  const controls = cardControls(spec, s, !!host, t)

  const badges = useMemo(() => ({ links: s.linksOn, details: s.detailsOn }), [s.linksOn, s.detailsOn])
  const waiting = host ? !knownEmpty : !answered
  const tree = (nodes: TreeNode[]) => (
    <ItemTree
      nodes={nodes}
      badges={badges}
      pick={pick}
      select={select}
      host={hostRow ?? links?.hostRow}
      exclude={exclude}
      tail={access?.tail}
      expandAll={!!host || !!select || !!access}
      hidden={hidden}
    />
  )

  return (
    <SectionCard
      title={t(type.nav.labelKey)}
      type={code}
      route={type.nav.route}
      host={!!host}
      addButtons={addButtons}
      controls={controls}
      empty={empty}
      scope={scope}
      order={order}
    >
      <SectionBody
        waiting={waiting}
        pending={s.pendingOn && !host && !pick && <PendingOffers type={type.code} />}
        emptyText={showsNothing ? t(emptyTextKey(search, s.orphansOnly, spec.emptyKey)) : null}
        up={up}
        shown={shown}
        tree={tree}
      />
      {create.dialogs}
      {links?.dialogs}
    </SectionCard>
  )
}
