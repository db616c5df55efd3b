import { beforeEach, describe, expect, it, vi } from "vitest"
vi.mock("./backend", async () => ({ backend: (await import("../testing/fakeBackend")).fake.backend }))
import { failure, fake, ok, resetFake } from "../testing/fakeBackend"
import { batchedResolver, bodyTooLarge, NOTE_BODY_MAX_BYTES, syncEmbeds, utf8Length } from "./noteEmbeds"

beforeEach(resetFake)

describe("body size in UTF-8 bytes", () => {
  it.each([
    ["ASCII at the limit", "x".repeat(NOTE_BODY_MAX_BYTES), false],
    ["ASCII one over", "x".repeat(NOTE_BODY_MAX_BYTES + 1), true],
    ["Cyrillic at the limit (two bytes a letter)", "ж".repeat(NOTE_BODY_MAX_BYTES / 2), false],
    ["Cyrillic and one byte more", "ж".repeat(NOTE_BODY_MAX_BYTES / 2) + "x", true],
    ["three-byte letters at the limit", "€".repeat((NOTE_BODY_MAX_BYTES - 2) / 3) + "xx", false],
    ["four-byte letters one over", "😀".repeat(NOTE_BODY_MAX_BYTES / 4) + "x", true],
  ])("%s", (_name, text, tooLarge) => {
    expect(bodyTooLarge(text)).toBe(tooLarge)
    expect(utf8Length(text)).toBe(new TextEncoder().encode(text).length)
  })
})

describe("batched lookups", () => {
  const tick = () => new Promise((r) => setTimeout(r, 0))

  it("gathers one task's requests into one call of distinct ids, and keeps answers until they expire", async () => {
    let now = 0
    const fetchMany = vi.fn(async (ids: string[]) => new Map(ids.map((id) => [id, id.toUpperCase()])))
    const r = batchedResolver(fetchMany, "none", 1000, () => now)
    const answers = await Promise.all([r.resolve("a"), r.resolve("b"), r.resolve("a")])
    expect(answers).toEqual(["A", "B", "A"])
    expect(fetchMany.mock.calls).toEqual([[["a", "b"]]])

    now = 999
    expect(await r.resolve("b")).toBe("B")
    expect(fetchMany).toHaveBeenCalledTimes(1)
    now = 1000
    await r.resolve("b")
    expect(fetchMany.mock.calls[1]).toEqual([["b"]])
  })

  it("answers every waiting request with the empty answer when the call fails, and ids without a row too", async () => {
    const failing = batchedResolver(async () => Promise.reject(new Error("down")), "none", 1000)
    expect(await Promise.all([failing.resolve("a"), failing.resolve("b")])).toEqual(["none", "none"])
    const partial = batchedResolver(async () => new Map([["a", "A"]]), "none", 1000)
    expect(await Promise.all([partial.resolve("a"), partial.resolve("x")])).toEqual(["A", "none"])
    await tick()
  })
})

describe("keeping a note's embedded links in step", () => {
  it("embeds what is new and unembeds what is gone, leaving the rest alone", async () => {
    fake.state.tables.relations = [{ from_id: "a" }, { from_id: "b" }]
    fake.onRpc(() => ok())
    await syncEmbeds("note", ["b", "c", "note"])
    expect(fake.callsOf("embed_item")).toEqual([{ p_item: "c", p_host: "note" }])
    expect(fake.callsOf("unembed_item")).toEqual([{ p_item: "a", p_host: "note" }])
  })

  it("fails when any call fails", async () => {
    fake.state.tables.relations = []
    fake.onRpc(() => failure("FORBIDDEN: no", "42501"))
    await expect(syncEmbeds("note", ["x"])).rejects.toMatchObject({ message: "FORBIDDEN: no" })
  })
})
