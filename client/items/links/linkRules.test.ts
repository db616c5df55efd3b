import { beforeAll, describe, expect, it, vi } from "vitest"
import { changeLanguage } from "../../i18n"
import type { TreeRow } from "../../data/trees"
import {
  alreadyLinked,
  attachRule,
  canAttach,
  runLinkPlan,
  unlinkByKind,
  unlinkRule,
  type LinkHost,
  type LinkPanel,
  type LinkPlan,
  type LinkStep,
} from "./linkRules"
import type { RowRelation } from "./relationList"

vi.mock("../../data/backend", () => ({ backend: {} }))

beforeAll(() => changeLanguage("en"))

const H = "H"
const P = "P"

/** A plan written compactly: "rpc(param=value, ...)" per call; ids stay as H and P. */
function show(plan: LinkPlan | null): string | null {
  if (!plan) return null
  if (plan.mode === "refused") return `refused ${plan.messageKey}`
  const calls = plan.steps.map(
    (s) =>
      `${s.rpc}(${Object.entries(s.params)
        .map(([k, v]) => `${k.replace(/^p_/, "")}=${typeof v === "string" ? v : JSON.stringify(v)}`)
        .join(",")})`,
  )
  return (plan.mode === "together" ? "together " : "") + calls.join(" ; ")
}

const host = (type: string, name: string | null = "Host"): LinkHost => ({ id: H, type, name })

describe("attachRule", () => {
  // panel, host type, picked type, expected calls (null: no add button)
  const cases: [LinkPanel, string, string, string | null][] = [
    ["note", "project", "note", "add_belongs_to(item=P,container=H)"],
    ["note", "space", "note", "add_belongs_to(item=P,container=H)"],
    ["note", "task", "note", "add_belongs_to(item=P,container=H)"],
    ["note", "note_folder", "note", "add_belongs_to(item=P,container=H)"],
    ["note", "note", "note", null],
    ["note", "tag", "note", "tag_item(item=P,name=Host,color=null)"],
    ["note", "event", "note", "connect_items(a=H,b=P)"],
    ["note", "list_folder", "note", "connect_items(a=H,b=P)"],
    ["list", "list_folder", "list", "add_belongs_to(item=P,container=H)"],
    ["list", "list", "list", null],
    ["list", "note", "list", "connect_items(a=H,b=P)"],
    ["mail", "mail_folder", "mail", "add_belongs_to(item=P,container=H)"],
    ["mail", "mail", "mail", null],
    ["mail", "contact", "mail", "connect_items(a=H,b=P)"],
    ["place", "place_folder", "place", "add_belongs_to(item=P,container=H)"],
    ["place", "task", "place", "link_place(item=H,place=P)"],
    ["place", "project", "place", "link_place(item=H,place=P)"],
    ["place", "space", "place", "link_place(item=H,place=P)"],
    ["place", "event", "place", "link_place(item=H,place=P)"],
    ["place", "contact", "place", "link_place(item=H,place=P)"],
    ["place", "place", "place", null],
    ["place", "tag", "place", "tag_item(item=P,name=Host,color=null)"],
    ["place", "note", "place", "connect_items(a=H,b=P)"],
    ["contact", "contact", "contact", null],
    ["contact", "event", "contact", "ensure_contact_item(cd=P) ; add_attendee(event=H,contact=P)"],
    ["contact", "place", "contact", "ensure_contact_item(cd=P) ; link_place(item=P,place=H)"],
    ["contact", "contact_folder", "contact", "ensure_contact_item(cd=P) ; add_belongs_to(item=P,container=H)"],
    ["contact", "tag", "contact", "ensure_contact_item(cd=P) ; tag_item(item=P,name=Host,color=null)"],
    ["contact", "project", "contact", "ensure_contact_item(cd=P) ; connect_items(a=H,b=P)"],
    ["file", "folder", "file", "add_belongs_to(item=P,container=H)"],
    ["file", "folder", "folder", "add_belongs_to(item=P,container=H)"],
    ["file", "project", "file", "add_belongs_to(item=P,container=H)"],
    ["file", "space", "folder", "add_belongs_to(item=P,container=H)"],
    ["file", "mail", "file", "attach_file(file=P,item=H)"],
    ["file", "mail", "folder", "connect_items(a=P,b=H)"],
    ["file", "file", "file", null],
    ["file", "note", "file", "connect_items(a=P,b=H)"],
    ["chat", "chat", "chat", null],
    ["chat", "chat_folder", "chat", "add_belongs_to(item=P,container=H)"],
    ["chat", "project", "chat", "add_belongs_to(item=P,container=H)"],
    ["chat", "space", "chat", "add_belongs_to(item=P,container=H)"],
    ["chat", "note", "chat", "connect_items(a=H,b=P)"],
    ["project", "project", "project", "add_belongs_to(item=P,container=H)"],
    ["project", "space", "project", "add_belongs_to(item=P,container=H)"],
    ["project", "task", "project", "propose_task_anchor(task=H,anchor=P)"],
    ["project", "note", "project", "add_belongs_to(item=H,container=P)"],
    ["project", "folder", "project", "add_belongs_to(item=H,container=P)"],
    ["project", "chat", "project", "add_belongs_to(item=H,container=P)"],
    ["project", "event", "project", "add_belongs_to(item=H,container=P)"],
    ["project", "place", "project", "link_place(item=P,place=H)"],
    ["project", "tag", "project", "tag_item(item=P,name=Host,color=null)"],
    ["project", "list", "project", "connect_items(a=H,b=P)"],
    ["project", "note_folder", "project", "connect_items(a=H,b=P)"],
    ["space", "space", "space", "add_belongs_to(item=P,container=H)"],
    ["space", "tag", "space", "tag_item(item=P,name=Host,color=null)"],
    ["space", "project", "space", "add_belongs_to(item=H,container=P)"],
    ["space", "note", "space", "add_belongs_to(item=H,container=P)"],
    ["task", "project", "task", "propose_task_anchor(task=P,anchor=H)"],
    ["task", "space", "task", "propose_task_anchor(task=P,anchor=H)"],
    ["task", "task", "task", "add_belongs_to(item=P,container=H)"],
    ["task", "contact", "task", "add_belongs_to(item=H,container=P)"],
    ["task", "note", "task", "add_belongs_to(item=H,container=P)"],
    ["task", "place", "task", "link_place(item=P,place=H)"],
    ["task", "event", "task", "connect_items(a=P,b=H)"],
    ["task", "tag", "task", "tag_item(item=P,name=Host,color=null)"],
    ["task", "list", "task", "connect_items(a=H,b=P)"],
  ]
  it.each(cases)("%s panel on a %s host, picking a %s: %s", (panel, hostType, picked, want) => {
    expect(show(attachRule(panel, host(hostType), { id: P, type: picked }))).toBe(want)
    expect(canAttach(panel, host(hostType))).toBe(want !== null)
  })

  it("tags the host with the picked tag's name in the tags panel", () => {
    expect(show(attachRule("tag", host("note"), { id: P, type: "tag", title: "urgent" }))).toBe(
      "tag_item(item=H,name=urgent,color=null)",
    )
  })

  // A tag is addressed by name: without one, tagging would hit no tag or the wrong one.
  const unnamed: [LinkPanel, string | null][] = [
    ["note", null],
    ["note", "   "],
    ["contact", ""],
    ["project", null],
    ["space", null],
    ["place", "  "],
  ]
  it.each(unnamed)("offers no add in the %s panel of a tag named %j", (panel, name) => {
    expect(attachRule(panel, host("tag", name), { id: P, type: panel })).toBeNull()
    expect(canAttach(panel, host("tag", name))).toBe(false)
  })
  it("does not tag with a picked tag that has no name", () => {
    expect(attachRule("tag", host("note"), { id: P, type: "tag", title: " " })).toBeNull()
  })
})

describe("unlinkByKind", () => {
  const cases: [string, string][] = [
    ["located_at", "unlink_place(item=P,place=H)"],
    ["belongs_to", "remove_belongs_to(item=P,container=H)"],
    ["attached_to", "detach_file(file=P,item=H)"],
    ["connected_to", "refused misc.err.cannotUnlinkHere"],
    ["tagged", "refused misc.err.cannotUnlinkHere"],
    ["something_new", "refused misc.err.cannotUnlinkHere"],
  ]
  it.each(cases)("%s: %s", (kind, want) => {
    expect(show(unlinkByKind(P, H, kind))).toBe(want)
  })
})

describe("unlinkRule", () => {
  const rel = (kind: string, dir: "in" | "out" = "out"): RowRelation => ({ kind, dir })
  // panel, host type, relation (row side: out = the row points at the host), expected calls
  const cases: [LinkPanel, string, RowRelation, string | null][] = [
    // notes, lists, mail, places: a connection is always undone as one
    ["note", "project", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    ["note", "note_folder", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    ["note", "project", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["note", "note", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["note", "note", rel("belongs_to", "in"), null],
    ["note", "tag", rel("tagged"), "untag_item(item=P,name=Host)"],
    ["note", "contact", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["note", "event", rel("attached_to"), "detach_file(file=P,item=H)"],
    // the folder that holds the host is undone by taking the host out, not a no-op the other way
    ["note", "contact", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    ["list", "list_folder", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    ["list", "list", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["mail", "task", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    ["mail", "mail", rel("belongs_to"), null],
    ["place", "place_folder", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    ["place", "event", rel("located_at", "in"), "unlink_place(item=H,place=P)"],
    ["place", "contact", rel("located_at", "in"), "unlink_place(item=H,place=P)"],
    ["place", "place", rel("belongs_to"), null],
    ["place", "place", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["place", "note", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    // people: by kind, whatever the host
    ["contact", "event", rel("attending"), "remove_attendee(event=H,contact=P)"],
    ["contact", "place", rel("located_at"), "unlink_place(item=P,place=H)"],
    ["contact", "contact_folder", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    ["contact", "tag", rel("tagged"), "untag_item(item=P,name=Host)"],
    ["contact", "contact", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["contact", "project", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    // files: a connection the other way round; anything else both ways at once
    ["file", "project", rel("connected_to"), "disconnect_items(a=P,b=H)"],
    [
      "file",
      "folder",
      rel("belongs_to"),
      "together remove_belongs_to(item=P,container=H) ; detach_file(file=P,item=H)",
    ],
    ["file", "mail", rel("attached_to"), "together remove_belongs_to(item=P,container=H) ; detach_file(file=P,item=H)"],
    ["file", "project", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    // chats
    ["chat", "chat", rel("connected_to"), null],
    ["chat", "chat_folder", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    ["chat", "project", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    ["chat", "note", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    // projects: down rows leave the host, up rows take the host out of them
    ["project", "project", rel("belongs_to", "out"), "remove_belongs_to(item=P,container=H)"],
    ["project", "project", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    ["project", "space", rel("belongs_to"), "remove_belongs_to(item=P,container=H)"],
    [
      "project",
      "task",
      rel("belongs_to", "in"),
      "request_task_detach(task=H,anchor=P) ; finalize_task_detach(task=H,anchor=P)",
    ],
    ["project", "note", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    ["project", "file", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    ["project", "place", rel("located_at"), "unlink_place(item=P,place=H)"],
    ["project", "tag", rel("tagged"), "untag_item(item=P,name=Host)"],
    ["project", "list", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["project", "list", rel("assigned"), "refused misc.err.cannotUnlinkHere"],
    // spaces
    ["space", "space", rel("belongs_to", "out"), "remove_belongs_to(item=P,container=H)"],
    ["space", "space", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    ["space", "tag", rel("tagged"), "untag_item(item=P,name=Host)"],
    ["space", "note", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    ["space", "project", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    // tasks: out of a project or space in two steps; subtasks and their parents by side
    [
      "task",
      "project",
      rel("belongs_to"),
      "request_task_detach(task=P,anchor=H) ; finalize_task_detach(task=P,anchor=H)",
    ],
    [
      "task",
      "space",
      rel("belongs_to"),
      "request_task_detach(task=P,anchor=H) ; finalize_task_detach(task=P,anchor=H)",
    ],
    ["task", "project", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["task", "task", rel("belongs_to", "out"), "remove_belongs_to(item=P,container=H)"],
    ["task", "task", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    [
      "task",
      "contact",
      rel("belongs_to", "in"),
      "together remove_belongs_to(item=H,container=P) ; unassign_task(task=P,user=H)",
    ],
    ["task", "place", rel("located_at"), "unlink_place(item=P,place=H)"],
    ["task", "note", rel("belongs_to", "in"), "remove_belongs_to(item=H,container=P)"],
    ["task", "event", rel("connected_to"), "disconnect_items(a=H,b=P)"],
    ["task", "tag", rel("tagged"), "untag_item(item=P,name=Host)"],
    ["task", "note", rel("embedded_in"), null],
    // embedding belongs to the note editor
    ["note", "note", rel("embedded_in"), null],
    ["project", "note", rel("embedded_in"), null],
  ]
  it.each(cases)("%s panel on a %s host, relation %j: %s", (panel, hostType, relation, want) => {
    expect(show(unlinkRule(panel, host(hostType), { id: P, type: panel, title: "Row" }, relation))).toBe(want)
  })

  it("untags the host in the tags panel by the row's name", () => {
    expect(show(unlinkRule("tag", host("note"), { id: P, type: "tag", title: "urgent" }, rel("tagged")))).toBe(
      "untag_item(item=H,name=urgent)",
    )
  })

  it("offers no untag on a tag without a name", () => {
    expect(unlinkRule("note", host("tag", null), { id: P, type: "note" }, rel("tagged"))).toBeNull()
  })
})

describe("runLinkPlan", () => {
  const plan = (mode: "steps" | "together", ...rpcs: LinkStep["rpc"][]): LinkPlan => ({
    mode,
    steps: rpcs.map((rpc) => ({ rpc, params: {} })),
  })
  const sender = (failing: string[]) => {
    const sent: string[] = []
    const send = async (s: LinkStep) => {
      sent.push(s.rpc)
      if (failing.includes(s.rpc)) throw { message: `${s.rpc} failed` }
    }
    return { sent, send }
  }

  it("runs steps in order and stops at the first failure", async () => {
    const { sent, send } = sender(["ensure_contact_item"])
    await expect(runLinkPlan(plan("steps", "ensure_contact_item", "add_attendee"), send)).rejects.toEqual({
      message: "ensure_contact_item failed",
    })
    expect(sent).toEqual(["ensure_contact_item"])
  })

  const together: [string, string[], string | null][] = [
    ["both succeed", [], null],
    ["one fails", ["detach_file"], null],
    ["the other fails", ["remove_belongs_to"], null],
    ["both fail", ["remove_belongs_to", "detach_file"], "remove_belongs_to failed"],
  ]
  it.each(together)("calls sent together: %s", async (_, failing, error) => {
    const { sent, send } = sender(failing)
    const run = runLinkPlan(plan("together", "remove_belongs_to", "detach_file"), send)
    if (error) await expect(run).rejects.toEqual({ message: error })
    else await expect(run).resolves.toBeUndefined()
    expect(sent).toEqual(["remove_belongs_to", "detach_file"])
  })

  it("refuses without a call, with the text the dialog shows", async () => {
    const { sent, send } = sender([])
    await expect(runLinkPlan(unlinkByKind(P, H, "tagged"), send)).rejects.toEqual({
      message: "This link can’t be removed here yet",
    })
    expect(sent).toEqual([])
  })
})

const row = (id: string, rel_kind: string | null): TreeRow => ({
  id,
  title: id,
  item_type: "note",
  created_at: "",
  my_level: "owner",
  is_orphan: false,
  parents: null,
  rel_kind,
  rel_dir: rel_kind ? "in" : null,
})

describe("what the add dialog greys out", () => {
  const rows = [row("linked", "belongs_to"), row("inside-folder", null), row("connected", "connected_to")]
  const cases: [string, string[]][] = [
    ["note", ["H", "connected", "linked"]],
    ["file", ["H", "connected", "linked"]],
    // projects and spaces also keep out what lies below the host's own rows
    ["project", ["H", "connected", "inside-folder", "linked"]],
    ["space", ["H", "connected", "inside-folder", "linked"]],
    // a task already shown under another, however deep, is not picked a second time
    ["task", ["H", "connected", "inside-folder", "linked"]],
  ]
  it.each(cases)("%s panel", (panel, want) => {
    expect([...alreadyLinked(panel, "H", rows)].sort()).toEqual(want.sort())
  })
})
