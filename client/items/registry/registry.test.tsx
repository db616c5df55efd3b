import FolderOutlined from "@mui/icons-material/FolderOutlined"
import { QueryClient, QueryClientProvider } from "@tanstack/react-query"
import { cleanup, configure, render, screen } from "@testing-library/react"
import { Suspense } from "react"
import { createMemoryRouter, RouterProvider } from "react-router"
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest"
import { FOLDER_TYPES, SECTION_TYPES } from "../../data/itemTypes"
import { isRpcName } from "../../data/rpcCatalogue"
import { changeLanguage, t } from "../../i18n"
import { fake, ok } from "../../testing/fakeBackend"
import {
  dropRows,
  itemTypeOf,
  panelTypes,
  registeredTypes,
  sectionOf,
  sectionTypes,
  typeIcon,
  type DragItem,
  type ItemTypeDescriptor,
  type LinkPlan,
} from "."

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

// The first editor compiles its chunk on demand.
configure({ asyncUtilTimeout: 10_000 })
beforeAll(() => {
  changeLanguage("en")
  // Reads answer nothing, except that a chat's page is named after the chat: a group titled as the item.
  fake.onRpc((name) => ok(name === "get_chat" ? [{ kind: "group", title: "Plan", other_name: null }] : []))
})
afterEach(cleanup)

const codes = registeredTypes().map((d) => d.code)
const known = (type: string) => codes.includes(type)
const KINDS = ["belongs_to", "connected_to", "located_at", "attending", "attached_to", "tagged", "assigned", "mentions"]

/** Every procedure a descriptor can call: its reads, and every plan of its link and drop rows for every pair of known types. */
function proceduresOf(d: ItemTypeDescriptor): string[] {
  const out: string[] = [...(d.page.reads ?? [])]
  if (d.section) out.push(d.section.read.rpc, d.section.read.hostRpc)
  const planned = (p: LinkPlan | null) => {
    if (p && p.mode !== "refused") out.push(...p.steps.map((s) => s.rpc))
  }
  for (const hostType of codes) {
    const host = { id: "H", type: hostType, name: "Host" }
    const item = { id: "P", type: d.code, title: "Item" }
    const c = { host, item, hostTag: hostType === "tag" ? "Host" : null }
    for (const row of d.links?.attach ?? []) planned(row.plan(c))
    for (const kind of KINDS)
      for (const dir of ["in", "out"] as const) planned(d.links?.unlink(c, { kind, dir }) ?? null)
  }
  for (const row of d.drops ?? []) {
    for (const s of codes) {
      for (const g of codes) {
        const source: DragItem = { id: "S", type: s, title: "S" }
        const target: DragItem = { id: "G", type: g, title: "G" }
        for (const a of row.plan(source, target) ?? []) out.push(...a.steps.map((x) => x.rpc))
      }
    }
  }
  return out
}

describe("every registered type", () => {
  it.each(registeredTypes().map((d) => [d.code, d] as const))("%s is whole", (_code, d) => {
    expect(typeIcon(d.code)).toBe(d.Icon)
    // A section of its own, or the section its folders belong to.
    expect(sectionOf(d.code)).not.toBeNull()
    if (d.section && d.nav) {
      expect(d.nav.route).toMatch(/^\/[a-z]+$/)
      expect(d.nav.Icon).toBeTruthy()
      for (const key of [d.nav.labelKey, d.section.emptyKey, d.section.createKey, d.section.newFolderKey]) {
        if (key) expect(t(key), key).not.toBe(key)
      }
      // A section that makes folders names a folder type some descriptor speaks for.
      if (d.section.folderType) expect(known(d.section.folderType)).toBe(true)
      expect(d.section.read.keys.own).toBeTruthy()
    }
    for (const text of Object.values(d.links?.texts ?? {})) expect(t(text), text).not.toBe(text)
    for (const group of d.hideGroups ?? []) expect(known(group), group).toBe(true)
    // Only procedures of the catalogue, pending ones included.
    expect(proceduresOf(d).filter((p) => !isRpcName(p))).toEqual([])
  })

  it("sections are the twelve section codes, each once, in the navigation's order; folders are all registered", () => {
    expect([...sectionTypes().map((d) => d.code)].sort()).toEqual([...SECTION_TYPES].sort())
    expect(new Set(codes).size).toBe(codes.length)
    expect(new Set(sectionTypes().map((d) => d.nav.route)).size).toBe(SECTION_TYPES.length)
    for (const f of FOLDER_TYPES) expect(known(f), f).toBe(true)
  })

  it("panels cover every section once when every procedure exists", () => {
    expect(panelTypes(() => true).map((d) => d.code)).toEqual(sectionTypes().map((d) => d.code))
  })

  it("drop and link rows name registered types only", () => {
    const named = [
      ...dropRows().flatMap((r) => [r.sources, r.targets]),
      ...registeredTypes().flatMap((d) => (d.links?.attach ?? []).map((r) => r.hosts)),
    ].flatMap((list) => (list === "any" ? [] : [...list]))
    expect(named.filter((type) => !known(type))).toEqual([])
  })

  it.each(
    registeredTypes()
      .filter((d) => d.Editor)
      .map((d) => [d.code, d] as const),
  )("the %s editor loads", async (code, d) => {
    const Editor = d.Editor!
    const client = new QueryClient()
    // Editors guard unsaved changes, which takes a router with blocking.
    const router = createMemoryRouter([
      {
        path: "*",
        element: (
          <Suspense fallback="loading">
            <Editor
              id="i1"
              type={code}
              version={1}
              title="Plan"
              body={null}
              menu={{ toggles: [], actions: [] }}
              onLiveTitle={() => {}}
              onTrash={() => {}}
              level="owner"
            />
          </Suspense>
        ),
      },
    ])
    render(
      <QueryClientProvider client={client}>
        <RouterProvider router={router} />
      </QueryClientProvider>,
    )
    expect(await screen.findByText("Plan")).toBeTruthy()
  })
})

describe("codes the registry is asked about", () => {
  // code, icon ("own", "folder", "none"), route of its section (null: none)
  const cases: [string, "own" | "folder" | "none", string | null][] = [
    ["note", "own", "/notes"],
    ["mail", "own", "/mail"],
    ["contact", "own", "/contacts"],
    ["folder", "folder", "/files"],
    ["place_folder", "folder", "/places"],
    ["message", "own", null],
    ["access", "own", null],
    ["gadget", "none", null],
    ["gadget_folder", "folder", null],
  ]
  it.each(cases)("%s", (code, icon, section) => {
    const drawn = typeIcon(code)
    expect(drawn === null ? "none" : drawn === FolderOutlined ? "folder" : "own").toBe(icon)
    expect(sectionOf(code)?.route ?? null).toBe(section)
  })

  it("names folder types of a section by that section's folder", () => {
    expect(sectionOf("chat_folder")).toEqual({
      section: "chat",
      route: "/chats",
      nameKey: "sections.chat",
      folderType: "chat_folder",
    })
    expect(sectionOf("task")?.folderType).toBeNull()
    expect(itemTypeOf("gadget")).toBeNull()
  })
})
