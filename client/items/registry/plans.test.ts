import { describe, expect, it, vi } from "vitest"
import { attachRule, unlinkRule } from "../links/linkRules"
import { dropActions } from "../sections/dropActions"
import { offeredDropActions, offeredPlan, panelTypes, type DragItem, type LinkPlan } from "."

vi.mock("../../data/backend", () => ({ backend: {} }))

type Ready = (rpc: string) => boolean

const drag = (type: string): DragItem => ({ id: type, type, title: type })
const host = (type: string) => ({ id: "H", type, name: "Host" })
const calls = (plan: LinkPlan | null) => (plan && plan.mode !== "refused" ? plan.steps.map((s) => s.rpc) : null)

describe("what a missing procedure withholds", () => {
  // procedure, what it gates, what is offered under a readiness (null or empty: nothing)
  const cases: [string, string, (ready: Ready) => unknown][] = [
    ["item_tags_of", "the tags panel of an item page", (r) => panelTypes(r).some((d) => d.code === "tag")],
    [
      "tag_item",
      "dropping a tag onto a note",
      (r) => offeredDropActions(dropActions(drag("tag"), drag("note")), r).length > 0,
    ],
    [
      "propose_task_anchor",
      "dropping a task onto a project",
      (r) => offeredDropActions(dropActions(drag("task"), drag("project")), r).length > 0,
    ],
    [
      "link_place",
      "adding a place on a task's page",
      (r) => calls(offeredPlan(attachRule("place", host("task"), { id: "P", type: "place" }), r)),
    ],
    [
      "detach_file",
      "the file unlink's detach, sent with the container removal",
      (r) =>
        calls(
          offeredPlan(
            unlinkRule("file", host("mail"), { id: "P", type: "file" }, { kind: "attached_to", dir: "out" }),
            r,
          ),
        ),
    ],
  ]
  it.each(cases)("%s: %s", (procedure, _what, offered) => {
    const all: Ready = () => true
    const without: Ready = (rpc) => rpc !== procedure
    const present = offered(all)
    expect(present === true || (Array.isArray(present) && present.includes(procedure))).toBe(true)
    const absent = offered(without)
    expect(absent === false || absent === null || (Array.isArray(absent) && !absent.includes(procedure))).toBe(true)
  })

  it("calls sent together keep those that exist; steps in order are withheld whole", () => {
    const together: LinkPlan = {
      mode: "together",
      steps: [
        { rpc: "remove_belongs_to", params: {} },
        { rpc: "detach_file", params: {} },
      ],
    }
    const inOrder: LinkPlan = {
      mode: "steps",
      steps: [
        { rpc: "ensure_contact_item", params: {} },
        { rpc: "connect_items", params: {} },
      ],
    }
    const ready: Ready = (rpc) => rpc === "remove_belongs_to" || rpc === "connect_items"
    expect(calls(offeredPlan(together, ready))).toEqual(["remove_belongs_to"])
    expect(offeredPlan(inOrder, ready)).toBeNull()
    expect(offeredPlan({ mode: "refused", messageKey: "k" }, ready)).toEqual({ mode: "refused", messageKey: "k" })
  })
})
