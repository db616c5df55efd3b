// A card's create buttons and their dialogs: a plain item of the type, or a
// folder of the section (inside the host's folder where the type allows).
import AddOutlined from "@mui/icons-material/AddOutlined"
import CreateNewFolderOutlined from "@mui/icons-material/CreateNewFolderOutlined"
import type { QueryClient } from "@tanstack/react-query"
import { Suspense, useCallback, useState, type ReactNode } from "react"
import { useWrite } from "../../components/useWrite"
import { createInContainer, createItem } from "../../data/items"
import { isProcedureReady } from "../../data/pendingProcedures"
import { useI18n } from "../../i18n"
import { invalidateSection, NameCreateDialog, type SectionDescriptor } from "../registry"
import type { AddButton } from "./SectionCard"
import type { HostRef } from "./sectionProps"

export interface CreateInput {
  type: SectionDescriptor
  host: HostRef | undefined
  /** A plain card: no host, no picking, no share or selection view. */
  plainCard: boolean
  pick: ((id: string, type: string) => void) | undefined
}

// i18n-keys: sec.notes.createTitle, sec.lists.createTitle, sec.projects.createTitle
// i18n-keys: sec.spaces.createTitle, sec.tasks.createTitle, sec.events.createTitle, sec.places.createTitle
// i18n-keys: sec.people.createTitle, sec.chats.createTitle, sec.tags.addTitle, ui.file.newFolder
// i18n-keys: sec.notes.newFolder, sec.lists.newFolder, sec.places.newFolder, sec.people.newFolder
// i18n-keys: sec.mail.newFolder, sec.chats.newFolder
export function useCreateButtons({ type, host, plainCard, pick }: CreateInput): {
  buttons: AddButton[]
  dialogs: ReactNode
} {
  const { t } = useI18n()
  const [dialog, setDialog] = useState<"create" | "folder" | null>(null)
  const closeDialog = useCallback(() => setDialog(null), [])
  const spec = type.section
  const code = type.code
  const folderType = spec.folderType
  const folderInside = host && spec.foldersInsideHost && host.type === folderType ? host.id : null
  const canCreate = isProcedureReady("create_item")

  const refreshSection = (client: QueryClient) => invalidateSection(client, code)
  const itemWrite = useWrite({
    write: (name: string) => createItem(code, name),
    invalidates: () => refreshSection,
  })
  // A picking card takes the new folder as its choice instead of reading its section again.
  const folderWrite = useWrite({
    write: (name: string) =>
      type.section.topLevelFolders ? createItem(folderType!, name) : createInContainer(folderType!, name, folderInside),
    invalidates: () => (pick ? [] : refreshSection),
    onSuccess: (id) => pick?.(id, folderType!),
  })
  const createItemOfType = async (name: string) => {
    await itemWrite.mutateAsync(name)
  }
  const createFolder = async (name: string) => {
    await folderWrite.mutateAsync(name)
  }

  const createKey = canCreate && plainCard && type.CreateDialog ? spec.createKey : null
  const folderKey = canCreate && folderType && (plainCard || folderInside) ? spec.newFolderKey : null
  const buttons: AddButton[] = []
  if (createKey) {
    buttons.push({
      key: "create",
      label: t(createKey),
      icon: <AddOutlined fontSize="small" />,
      onClick: () => setDialog("create"),
    })
  }
  if (folderKey) {
    buttons.push({
      key: "folder",
      label: t(folderKey),
      icon: <CreateNewFolderOutlined fontSize="small" />,
      onClick: () => setDialog("folder"),
    })
  }

  const Create = type.CreateDialog
  const dialogs = (
    <Suspense fallback={null}>
      {createKey && Create && dialog === "create" && (
        <Create open onClose={closeDialog} title={t(createKey)} type={code} create={createItemOfType} />
      )}
      {folderKey && folderType && dialog === "folder" && (
        <NameCreateDialog open onClose={closeDialog} title={t(folderKey)} type={folderType} create={createFolder} />
      )}
    </Suspense>
  )
  return { buttons, dialogs }
}
