import { beforeEach, describe, expect, it, vi } from "vitest"
import { fake, ok, resetFake } from "../../testing/fakeBackend"

vi.mock("../../data/backend", async () => ({ backend: (await import("../../testing/fakeBackend")).fake.backend }))

import { createContact, NO_FIELDS, splitList, updateContact } from "./contactCalls"

beforeEach(() => resetFake())

describe("splitList", () => {
  it.each([
    ["a@x.org,, b@x.org", ["a@x.org", "b@x.org"]],
    ["a@x.org\nb@x.org", ["a@x.org", "b@x.org"]],
    [" +1 555 , \r\n ,", ["+1 555"]],
    ["", []],
  ])("%j", (text, parts) => {
    expect(splitList(text)).toEqual(parts)
  })
})

describe("contact writes", () => {
  it("creates with lists, the birthday as a day and empty texts as null", async () => {
    fake.onRpc(() => ok("c1"))
    await createContact("  Carol ", { ...NO_FIELDS, emails: "a@x.org, ,b@x.org", birthday: "1990-03-05" })
    expect(fake.callsOf("create_contact")).toEqual([
      {
        p_title: "Carol",
        p_emails: ["a@x.org", "b@x.org"],
        p_phones: [],
        p_birthday: "1990-03-05",
        p_company: null,
        p_position: null,
      },
    ])
  })

  it("saves an emptied company as empty text and clears an emptied birthday", async () => {
    fake.onRpc(() => ok(4))
    await updateContact("c1", 3, null, { ...NO_FIELDS, position: "Boss" })
    expect(fake.callsOf("update_contact")).toEqual([
      {
        p_id: "c1",
        p_expected_version: 3,
        p_title: null,
        p_emails: [],
        p_phones: [],
        p_birthday: null,
        p_company: "",
        p_position: "Boss",
        p_clear: ["birthday"],
      },
    ])
  })

  it("leaves every field alone when only the title changes", async () => {
    fake.onRpc(() => ok(4))
    await updateContact("c1", 3, "Carol C", null)
    expect(fake.callsOf("update_contact")[0]).toMatchObject({
      p_title: "Carol C",
      p_emails: null,
      p_company: null,
      p_clear: null,
    })
  })
})
