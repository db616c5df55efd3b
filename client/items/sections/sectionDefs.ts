// The twelve sections: how each reads its rows (with and without a host),
// which keys hold them, which folders and sort options it has and what it
// can create.
import type { QueryClient } from "@tanstack/react-query"
import type { FolderType, SectionType } from "../../data/itemTypes"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"
import type { RpcName } from "../../data/rpcCatalogue"
import type { TreeRow } from "../../data/trees"
import type { SortDir, SortField } from "./treeView"

/** How the rows of a section become nodes. */
export type SectionShape = "folders" | "forest" | "flat"

/** Which controls the card has. */
export type ControlSet = "full" | "events" | "chats" | "tags"

export interface SectionDef {
  type: SectionType
  folderType: FolderType | null
  shape: SectionShape
  controls: ControlSet
  /** Sort options, the default first; empty when the section offers none. */
  sorts: SortField[]
  defaultDir: SortDir
  /** Dictionary key of the text of a card that shows nothing. */
  emptyKey: string
  /** Dictionary key of the new-folder button and dialog, when the section has one. */
  newFolderKey: string | null
  /** Dictionary key of the create button and dialog, when the section page can create this type. */
  createKey: string | null
  key(showAll: boolean): readonly unknown[]
  hostKey(host: string, showAll: boolean): readonly unknown[]
  read(showAll: boolean): Promise<TreeRow[]>
  readHost(host: string, showAll: boolean): Promise<TreeRow[]>
  /** Drops the card's reads after its own writes: without host, with every host, and the host counts. */
  invalidate(client: QueryClient): Promise<void>
}

type TreeRpc = Extract<
  RpcName,
  | "list_my_notes" | "list_my_lists" | "list_my_files" | "list_my_mail_tree" | "list_my_contacts_tree"
  | "list_my_chats_tree" | "list_my_places_tree" | "list_my_projects" | "list_my_spaces" | "list_my_tasks"
  | "list_my_events"
>

async function readTree(rpc: TreeRpc, showAll: boolean, host?: string): Promise<TreeRow[]> {
  const params: Record<string, unknown> = { p_show_all: showAll }
  if (host !== undefined) params.p_host = host
  const call = callRpcValue as (name: RpcName, p: Record<string, unknown>) => Promise<unknown>
  return rowsOf<TreeRow>(await call(rpc, params))
}

/** Tags carry their name as the title. */
async function readTags(): Promise<TreeRow[]> {
  return rowsOf<TreeRow & { name?: string | null }>(await callRpcValue("list_tags")).map((r) => ({
    ...r,
    title: r.title ?? r.name ?? null,
    item_type: r.item_type ?? "tag",
  }))
}

async function readHostTags(host: string): Promise<TreeRow[]> {
  return rowsOf<TreeRow & { name?: string | null }>(await callRpcValue("item_tags_of", { p_item: host })).map((r) => ({
    ...r,
    title: r.title ?? r.name ?? null,
    item_type: r.item_type ?? "tag",
  }))
}

const hostCounts = (client: QueryClient) => invalidateKeys(client, "hostCounts")

const BY_NAME: SortField[] = ["name", "created", "updated"]
const BY_DATE: SortField[] = ["created", "updated", "name"]

export const SECTION_DEFS: Record<SectionType, SectionDef> = {
  task: {
    type: "task",
    folderType: null,
    shape: "forest",
    controls: "full",
    sorts: ["urgency", "name", "created", "updated"],
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.tasks.createTitle",
    key: (s) => queryKey("tasksFor", "all", s),
    hostKey: (h, s) => queryKey("tasksHost", h, s),
    read: (s) => readTree("list_my_tasks", s),
    readHost: (h, s) => readTree("list_my_tasks", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "tasksFor"), invalidateKeys(c, "tasksHost"), hostCounts(c)])
    },
  },
  project: {
    type: "project",
    folderType: null,
    shape: "forest",
    controls: "full",
    sorts: ["name", "created", "completed", "updated"],
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.projects.createTitle",
    key: (s) => queryKey("projectsForest", "all", s),
    hostKey: (h, s) => queryKey("projectsHost", h, s),
    read: (s) => readTree("list_my_projects", s),
    readHost: (h, s) => readTree("list_my_projects", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "projectsForest"), invalidateKeys(c, "projectsHost"), hostCounts(c)])
    },
  },
  space: {
    type: "space",
    folderType: null,
    shape: "forest",
    controls: "full",
    sorts: BY_NAME,
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.spaces.createTitle",
    key: (s) => queryKey("spacesForest", "all", s),
    hostKey: (h, s) => queryKey("spacesHost", h, s),
    read: (s) => readTree("list_my_spaces", s),
    readHost: (h, s) => readTree("list_my_spaces", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "spacesForest"), invalidateKeys(c, "spacesHost"), hostCounts(c)])
    },
  },
  note: {
    type: "note",
    folderType: "note_folder",
    shape: "folders",
    controls: "full",
    sorts: BY_DATE,
    defaultDir: "desc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.notes.newFolder",
    createKey: "sec.notes.createTitle",
    key: (s) => queryKey("noteTree", s),
    hostKey: (h, s) => queryKey("noteTreeForHost", h, s),
    read: (s) => readTree("list_my_notes", s),
    readHost: (h, s) => readTree("list_my_notes", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "noteTree"), invalidateKeys(c, "noteTreeForHost"), hostCounts(c)])
    },
  },
  list: {
    type: "list",
    folderType: "list_folder",
    shape: "folders",
    controls: "full",
    sorts: BY_DATE,
    defaultDir: "desc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.lists.newFolder",
    createKey: "sec.lists.createTitle",
    key: (s) => queryKey("listTree", s),
    hostKey: (h, s) => queryKey("listTreeForHost", h, s),
    read: (s) => readTree("list_my_lists", s),
    readHost: (h, s) => readTree("list_my_lists", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "listTree"), invalidateKeys(c, "listTreeForHost"), hostCounts(c)])
    },
  },
  file: {
    type: "file",
    folderType: "folder",
    shape: "folders",
    controls: "full",
    sorts: BY_NAME,
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    // The files section makes plain folders, at the top level only.
    newFolderKey: "ui.file.newFolder",
    createKey: null,
    key: (s) => queryKey("fileTree", s),
    hostKey: (h, s) => queryKey("fileTreeForHost", h, s),
    read: (s) => readTree("list_my_files", s),
    readHost: (h, s) => readTree("list_my_files", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "fileTree"), invalidateKeys(c, "fileTreeForHost"), hostCounts(c)])
    },
  },
  event: {
    type: "event",
    folderType: null,
    shape: "flat",
    controls: "events",
    sorts: [],
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.events.createTitle",
    key: (s) => queryKey("events", "all", s),
    hostKey: (h, s) => queryKey("eventsForHost", h, s),
    read: (s) => readTree("list_my_events", s),
    readHost: (h, s) => readTree("list_my_events", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "events"), invalidateKeys(c, "eventsForHost"), hostCounts(c)])
    },
  },
  place: {
    type: "place",
    folderType: "place_folder",
    shape: "folders",
    controls: "full",
    sorts: BY_DATE,
    defaultDir: "desc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.places.newFolder",
    createKey: "sec.places.createTitle",
    key: (s) => queryKey("placeTree", s),
    hostKey: (h, s) => queryKey("placeTreeForHost", h, s),
    read: (s) => readTree("list_my_places_tree", s),
    readHost: (h, s) => readTree("list_my_places_tree", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "placeTree"), invalidateKeys(c, "placeTreeForHost"), hostCounts(c)])
    },
  },
  contact: {
    type: "contact",
    folderType: "contact_folder",
    shape: "folders",
    controls: "full",
    sorts: BY_NAME,
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.people.newFolder",
    createKey: "sec.people.createTitle",
    key: (s) => queryKey("contactTree", s),
    hostKey: (h, s) => queryKey("contactTreeForHost", h, s),
    read: (s) => readTree("list_my_contacts_tree", s),
    readHost: (h, s) => readTree("list_my_contacts_tree", s, h),
    invalidate: async (c) => {
      await Promise.all([
        invalidateKeys(c, "contactTree"),
        invalidateKeys(c, "contactTreeForHost"),
        invalidateKeys(c, "items", "contact"),
        hostCounts(c),
      ])
    },
  },
  mail: {
    type: "mail",
    folderType: "mail_folder",
    shape: "folders",
    controls: "full",
    sorts: ["created", "updated", "subject"],
    defaultDir: "desc",
    emptyKey: "sec.mail.empty",
    newFolderKey: "sec.mail.newFolder",
    // Mail arrives by forwarding; the section only makes folders.
    createKey: null,
    key: (s) => queryKey("mailTree", s),
    hostKey: (h, s) => queryKey("mailTreeForHost", h, s),
    read: (s) => readTree("list_my_mail_tree", s),
    readHost: (h, s) => readTree("list_my_mail_tree", s, h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "mailTree"), invalidateKeys(c, "mailTreeForHost"), hostCounts(c)])
    },
  },
  chat: {
    type: "chat",
    folderType: "chat_folder",
    shape: "folders",
    controls: "chats",
    sorts: [],
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.chats.newFolder",
    createKey: "sec.chats.createTitle",
    key: (s) => queryKey("chatTree", s),
    hostKey: (h, s) => queryKey("chatTreeForHost", h, s),
    read: (s) => readTree("list_my_chats_tree", s),
    readHost: (h, s) => readTree("list_my_chats_tree", s, h),
    invalidate: async (c) => {
      await Promise.all([
        invalidateKeys(c, "chatTree"),
        invalidateKeys(c, "chatTreeForHost"),
        invalidateKeys(c, "chats"),
        hostCounts(c),
      ])
    },
  },
  tag: {
    type: "tag",
    folderType: null,
    shape: "flat",
    controls: "tags",
    sorts: BY_NAME,
    defaultDir: "asc",
    emptyKey: "sec.common.empty",
    newFolderKey: null,
    createKey: "sec.tags.addTitle",
    key: () => queryKey("tags"),
    hostKey: (h) => queryKey("tags", h),
    read: () => readTags(),
    readHost: (h) => readHostTags(h),
    invalidate: async (c) => {
      await Promise.all([invalidateKeys(c, "tags"), invalidateKeys(c, "tagCounts"), hostCounts(c)])
    },
  },
}

/** The order of the cards on the home page. */
export const HOME_SECTIONS: readonly SectionType[] = [
  "task", "event", "list", "note", "file", "project", "space", "place", "contact", "chat", "mail", "tag",
]

/** A host's count of a section: its type plus its folder type (the files entry already holds folders). */
export function hostCountOf(def: SectionDef, counts: Readonly<Record<string, number>>): number {
  const own = counts[def.type] ?? 0
  if (!def.folderType || def.type === "file") return own
  return own + (counts[def.folderType] ?? 0)
}

export async function readHostCounts(host: string): Promise<Record<string, number>> {
  const rows = rowsOf<{ type: string; cnt: number | string }>(await callRpcValue("section_counts_for_host", { p_host: host }))
  const out: Record<string, number> = {}
  for (const r of rows) {
    const n = Number(r.cnt)
    if (Number.isFinite(n)) out[r.type] = n
  }
  // The files panel lists folders too: its count takes theirs in.
  if (out.folder) out.file = (out.file ?? 0) + out.folder
  return out
}
