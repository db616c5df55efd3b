import { describe, expect, it, vi } from "vitest"
import { dropActionText, dropActions, runDropAction, type DragItem, type DropStep } from "./dropActions"

vi.mock("../../data/backend", () => ({ backend: {} }))

const item = (type: string, title = type.toUpperCase(), id = `${type}-1`): DragItem => ({ id, type, title })

type Expect = { key: string; names: Record<string, string>; steps: [string, Record<string, unknown>][] } | null

const nestIn = (key: string, s: DragItem, g: DragItem): Expect => ({
  key,
  names: { src: s.title, tgt: g.title },
  steps: [["add_belongs_to", { p_item: s.id, p_container: g.id }]],
})

const note = item("note")
const noteFolder = item("note_folder")
const otherNoteFolder = item("note_folder", "Other", "note_folder-2")
const list = item("list")
const file = item("file")
const folder = item("folder")
const mail = item("mail")
const place = item("place")
const task = item("task")
const project = item("project")
const space = item("space")
const event = item("event")
const contact = item("contact")
const tag = item("tag", "urgent")
const chat = item("chat")
const placeFolder = item("place_folder")

const cases: [string, DragItem, DragItem, Expect][] = [
  // 1
  ["an item onto itself", note, { ...note }, null],
  ["a folder onto itself", noteFolder, { ...noteFolder }, null],
  // 2
  ["a note into a note folder", note, noteFolder, nestIn("misc.dnd.nestInFolder", note, noteFolder)],
  [
    "a note folder into another note folder",
    noteFolder,
    otherNoteFolder,
    nestIn("misc.dnd.nestInFolder", noteFolder, otherNoteFolder),
  ],
  ["a list onto a note folder", list, noteFolder, null],
  ["a file onto a note folder (the folder rule comes before the file rule)", file, noteFolder, null],
  ["a place into a place folder", place, placeFolder, nestIn("misc.dnd.nestInFolder", place, placeFolder)],
  ["a note folder onto a place folder", noteFolder, placeFolder, null],
  ["a contact onto a place folder", contact, placeFolder, null],
  // 3
  [
    "a file onto a mail",
    file,
    mail,
    {
      key: "misc.dnd.attachFile",
      names: { src: "FILE", tgt: "MAIL" },
      steps: [["attach_file", { p_file: file.id, p_item: mail.id }]],
    },
  ],
  [
    "a file onto a note",
    file,
    note,
    {
      key: "misc.dnd.link",
      names: { src: "FILE", tgt: "NOTE" },
      steps: [["connect_items", { p_a: file.id, p_b: note.id }]],
    },
  ],
  [
    "a file onto a project links, it does not nest",
    file,
    project,
    {
      key: "misc.dnd.link",
      names: { src: "FILE", tgt: "PROJECT" },
      steps: [["connect_items", { p_a: file.id, p_b: project.id }]],
    },
  ],
  [
    "a file onto a place links (before the place rule)",
    file,
    place,
    {
      key: "misc.dnd.link",
      names: { src: "FILE", tgt: "PLACE" },
      steps: [["connect_items", { p_a: file.id, p_b: place.id }]],
    },
  ],
  ["a file onto another file", file, item("file", "B", "file-2"), null],
  // 4
  ...(["task", "project", "space", "event"] as const).flatMap((other): [string, DragItem, DragItem, Expect][] => {
    const o = item(other)
    const expected: Expect = {
      key: "misc.dnd.atPlace",
      names: { obj: o.title, place: "PLACE" },
      steps: [["link_place", { p_item: o.id, p_place: place.id }]],
    }
    return [
      [`a place onto a ${other}`, place, o, expected],
      [`a ${other} onto a place`, o, place, expected],
    ]
  }),
  ["a place onto a note", place, note, null],
  ["a note onto a place", note, place, null],
  // 5
  [
    "a tag onto a note",
    tag,
    note,
    {
      key: "misc.dnd.tag",
      names: { src: "urgent", tgt: "NOTE" },
      steps: [["tag_item", { p_item: note.id, p_name: "urgent", p_color: null }]],
    },
  ],
  [
    "a tag onto a project (before the nest rule)",
    tag,
    project,
    {
      key: "misc.dnd.tag",
      names: { src: "urgent", tgt: "PROJECT" },
      steps: [["tag_item", { p_item: project.id, p_name: "urgent", p_color: null }]],
    },
  ],
  ["a tag onto another tag", tag, item("tag", "x", "tag-2"), null],
  ["a tag without a name", item("tag", ""), note, null],
  ["a tag whose name is only spaces", item("tag", "   "), note, null],
  ["a note onto a tag", note, tag, null],
  // 6
  [
    "a task onto a project proposes the anchor only",
    task,
    project,
    {
      key: "misc.dnd.taskToProject",
      names: { src: "TASK", tgt: "PROJECT" },
      steps: [["propose_task_anchor", { p_task: task.id, p_anchor: project.id }]],
    },
  ],
  [
    "a task onto a space",
    task,
    space,
    {
      key: "misc.dnd.taskToSpace",
      names: { src: "TASK", tgt: "SPACE" },
      steps: [["propose_task_anchor", { p_task: task.id, p_anchor: space.id }]],
    },
  ],
  // 7
  [
    "a contact onto a task",
    contact,
    task,
    {
      key: "misc.dnd.addToTask",
      names: { src: "CONTACT", tgt: "TASK" },
      steps: [
        ["ensure_contact_item", { p_cd: contact.id }],
        ["add_belongs_to", { p_item: contact.id, p_container: task.id }],
      ],
    },
  ],
  // 8
  ...(
    [
      [contact, event],
      [event, contact],
    ] as const
  ).map(([s, g]): [string, DragItem, DragItem, Expect] => [
    `a ${s.type} onto a ${g.type}`,
    s,
    g,
    {
      key: "misc.dnd.invite",
      names: { contact: "CONTACT", event: "EVENT" },
      steps: [
        ["ensure_contact_item", { p_cd: contact.id }],
        ["add_attendee", { p_event: event.id, p_contact: contact.id }],
      ],
    },
  ]),
  // 9
  [
    "a contact onto a project",
    contact,
    project,
    {
      key: "misc.dnd.addToProject",
      names: { src: "CONTACT", tgt: "PROJECT" },
      steps: [
        ["ensure_contact_item", { p_cd: contact.id }],
        ["add_belongs_to", { p_item: contact.id, p_container: project.id }],
      ],
    },
  ],
  [
    "a contact onto a space",
    contact,
    space,
    {
      key: "misc.dnd.addToSpace",
      names: { src: "CONTACT", tgt: "SPACE" },
      steps: [
        ["ensure_contact_item", { p_cd: contact.id }],
        ["add_belongs_to", { p_item: contact.id, p_container: space.id }],
      ],
    },
  ],
  // 10
  ["a file into a folder", file, folder, nestIn("misc.dnd.nestInFolder", file, folder)],
  [
    "a folder into a folder",
    item("folder", "A", "folder-2"),
    folder,
    nestIn("misc.dnd.nestInFolder", item("folder", "A", "folder-2"), folder),
  ],
  ["a note onto a folder", note, folder, null],
  [
    "a tag onto a folder (the tag rule wins)",
    tag,
    folder,
    {
      key: "misc.dnd.tag",
      names: { src: "urgent", tgt: "FOLDER" },
      steps: [["tag_item", { p_item: folder.id, p_name: "urgent", p_color: null }]],
    },
  ],
  // 11
  ["a note into a project", note, project, nestIn("misc.dnd.nest", note, project)],
  ["a list into a space", list, space, nestIn("misc.dnd.nest", list, space)],
  ["a mail into a task", mail, task, nestIn("misc.dnd.nest", mail, task)],
  [
    "a project into a project",
    item("project", "P2", "project-2"),
    project,
    nestIn("misc.dnd.nest", item("project", "P2", "project-2"), project),
  ],
  ["a note folder into a project", noteFolder, project, nestIn("misc.dnd.nest", noteFolder, project)],
  ["an event into a task", event, task, nestIn("misc.dnd.nest", event, task)],
  // 12
  ["a note onto a note", note, item("note", "B", "note-2"), null],
  ["a note onto a list", note, list, null],
  ["a chat onto a mail", chat, mail, null],
  ["an unknown type onto a note", item("gizmo"), note, null],
]

describe("dropActions", () => {
  it.each(cases)("%s", (_name, source, target, expected) => {
    const got = dropActions(source, target)
    if (expected === null) {
      expect(got).toEqual([])
      return
    }
    expect(got).toHaveLength(1)
    const [a] = got
    expect(a.textKey).toBe(expected.key)
    expect(a.names).toEqual(expected.names)
    expect(a.steps.map((s) => [s.rpc, s.params])).toEqual(expected.steps)
  })

  it("never offers more than one action, for any pair of known types", () => {
    const types = [
      "space",
      "project",
      "task",
      "note",
      "list",
      "file",
      "event",
      "place",
      "contact",
      "mail",
      "chat",
      "tag",
      "folder",
      "note_folder",
      "list_folder",
      "mail_folder",
      "contact_folder",
      "chat_folder",
      "place_folder",
    ]
    for (const s of types)
      for (const g of types) expect(dropActions(item(s, "a", "s"), item(g, "b", "g")).length).toBeLessThanOrEqual(1)
  })
})

describe("dropActionText", () => {
  const t = (key: string, v?: Record<string, string>) =>
    key === "misc.noTitle"
      ? "(untitled)"
      : `${key}:${Object.entries(v ?? {})
          .map(([k, x]) => `${k}=${x}`)
          .join(",")}`

  const cases: [string, DragItem, DragItem, string][] = [
    ["titles in guillemets", note, noteFolder, "misc.dnd.nestInFolder:src=«NOTE»,tgt=«NOTE_FOLDER»"],
    ["an untitled source", item("note", ""), noteFolder, "misc.dnd.nestInFolder:src=«(untitled)»,tgt=«NOTE_FOLDER»"],
    [
      "an untitled place in the place text",
      item("place", ""),
      event,
      "misc.dnd.atPlace:obj=«EVENT»,place=«(untitled)»",
    ],
    [
      "the contact named first whichever was dragged",
      event,
      contact,
      "misc.dnd.invite:contact=«CONTACT»,event=«EVENT»",
    ],
  ]
  it.each(cases)("%s", (_n, s, g, text) => {
    expect(dropActionText(dropActions(s, g)[0], t)).toBe(text)
  })
})

describe("runDropAction", () => {
  it("runs the calls in order and stops at the first failure", async () => {
    const [a] = dropActions(contact, project)
    const done: string[] = []
    const run = vi.fn(async (step: DropStep) => {
      done.push(step.rpc)
      if (step.rpc === "ensure_contact_item") throw { message: "FORBIDDEN: no" }
    })
    await expect(runDropAction(a, run)).rejects.toEqual({ message: "FORBIDDEN: no" })
    expect(done).toEqual(["ensure_contact_item"])
  })

  it("starts the second call only after the first has settled", async () => {
    const [a] = dropActions(contact, task)
    const log: string[] = []
    let release: () => void = () => undefined
    const run = (step: DropStep) =>
      new Promise<void>((resolve) => {
        log.push(`start ${step.rpc}`)
        if (step.rpc === "ensure_contact_item") release = () => (log.push("end ensure"), resolve())
        else resolve()
      })
    const p = runDropAction(a, run)
    await Promise.resolve()
    expect(log).toEqual(["start ensure_contact_item"])
    release()
    await p
    expect(log).toEqual(["start ensure_contact_item", "end ensure", "start add_belongs_to"])
  })
})
