import { describe, expect, it } from "vitest"
import type { LinkPlan } from "../../items/registry/plans"
import { eventType } from "./eventType"

const E = "event-1"
const H = "host-1"

function attach(hostType: string, hostTag: string | null = null) {
  const row = eventType.links.attach.find((r) => r.hosts === "any" || r.hosts.includes(hostType))!
  return row.plan({ host: { id: H, type: hostType }, item: { id: E, type: "event" }, hostTag })
}

const calls = (plan: LinkPlan | null) =>
  plan && plan.mode === "steps" ? plan.steps.map((s) => `${s.rpc}(${JSON.stringify(s.params)})`) : plan

describe("the events panel of other items' pages", () => {
  it.each([
    ["project", [`add_belongs_to({"p_item":"${E}","p_container":"${H}"})`]],
    ["space", [`add_belongs_to({"p_item":"${E}","p_container":"${H}"})`]],
    ["place", [`link_place({"p_item":"${E}","p_place":"${H}"})`]],
    ["contact", [`add_attendee({"p_event":"${E}","p_contact":"${H}"})`]],
    ["note", [`attach_note({"p_note":"${H}","p_item":"${E}"})`]],
    ["task", [`connect_items({"p_a":"${H}","p_b":"${E}"})`]],
    ["event", null],
  ])("links a picked event to a %s", (hostType, expected) => {
    expect(calls(attach(hostType))).toEqual(expected)
  })

  it("tags only with a named tag", () => {
    expect(calls(attach("tag", "work"))).toEqual([`tag_item({"p_item":"${E}","p_name":"work","p_color":null})`])
    expect(attach("tag", null)).toBeNull()
  })

  it.each([
    ["note", "attached_to", [`detach_file({"p_file":"${H}","p_item":"${E}"})`]],
    ["contact", "attending", [`remove_attendee({"p_event":"${E}","p_contact":"${H}"})`]],
    ["project", "belongs_to", [`remove_belongs_to({"p_item":"${E}","p_container":"${H}"})`]],
    ["project", "connected_to", [`disconnect_items({"p_a":"${H}","p_b":"${E}"})`]],
    ["event", "connected_to", [`disconnect_items({"p_a":"${H}","p_b":"${E}"})`]],
    ["event", "belongs_to", null],
  ])("unlinks from a %s a link of kind %s", (hostType, kind, expected) => {
    const plan = eventType.links.unlink(
      { host: { id: H, type: hostType }, item: { id: E, type: "event" }, hostTag: null },
      { kind, dir: "out" },
    )
    expect(calls(plan)).toEqual(expected)
  })
})
