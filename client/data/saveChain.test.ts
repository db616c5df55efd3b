import { describe, expect, it } from "vitest"
import { clearedFields, CLEARABLE_FIELDS, createSaveChain, type VersionedWrite } from "./saveChain"

function deferred<T>() {
  let resolve!: (v: T) => void
  let reject!: (e: unknown) => void
  const promise = new Promise<T>((ok, bad) => {
    resolve = ok
    reject = bad
  })
  return { promise, resolve, reject }
}

const flush = () => new Promise((r) => setTimeout(r, 0))

describe("createSaveChain", () => {
  it("sends a queued write only after the one before it returned, with the version it returned", async () => {
    const chain = createSaveChain(1, () => {})
    const first = deferred<number>()
    const seen: number[] = []
    const a = chain.enqueue((v) => {
      seen.push(v)
      return first.promise
    })
    const b = chain.enqueue(async (v) => {
      seen.push(v)
      return v + 1
    })
    await flush()
    expect(seen).toEqual([1])
    expect(chain.pending()).toBe(2)
    first.resolve(2)
    await expect(a).resolves.toBe(2)
    await expect(b).resolves.toBe(3)
    expect(seen).toEqual([1, 2])
    expect(chain.current()).toBe(3)
    expect(chain.pending()).toBe(0)
  })

  it("keeps going after a failure, with the version from before it", async () => {
    const events: string[] = []
    const chain = createSaveChain(5, (e) => events.push(`told ${(e as Error).message}`))
    const calls: number[] = []
    const failing: VersionedWrite = async (v) => {
      calls.push(v)
      throw new Error("STALE_VERSION")
    }
    const ok: VersionedWrite = async (v) => {
      calls.push(v)
      return v + 1
    }
    const a = chain.enqueue(failing).catch((e: Error) => {
      events.push(`caller ${e.message}`)
    })
    const b = chain.enqueue(ok)
    await a
    await expect(b).resolves.toBe(6)
    expect(calls).toEqual([5, 5])
    // The failure is reported before the caller sees it.
    expect(events).toEqual(["told STALE_VERSION", "caller STALE_VERSION"])
    expect(chain.pending()).toBe(0)
  })

  it("keeps going after a write that throws before returning a promise", async () => {
    const chain = createSaveChain(1, () => {})
    const a = chain.enqueue(() => {
      throw new Error("sync")
    })
    await expect(a).rejects.toThrow("sync")
    await expect(chain.enqueue(async (v) => v + 10)).resolves.toBe(11)
  })

  it("takes the screen's version only while nothing is queued", async () => {
    const chain = createSaveChain(1, () => {})
    const gate = deferred<number>()
    const running = chain.enqueue(() => gate.promise)
    chain.offerVersion(9)
    expect(chain.current()).toBe(1)
    gate.resolve(2)
    await running
    expect(chain.current()).toBe(2)
    chain.offerVersion(9)
    expect(chain.current()).toBe(9)
  })
})

describe("clearedFields", () => {
  const cases: { name: string; patch: Record<string, unknown>; clearable: readonly string[]; out: string[] }[] = [
    {
      name: "null clearable fields are cleared",
      patch: { priority: null, due_at: null, status: "done" },
      clearable: CLEARABLE_FIELDS.update_task_details,
      out: ["priority", "due_at"],
    },
    {
      name: "absent and undefined fields are left alone",
      patch: { start_at: undefined },
      clearable: CLEARABLE_FIELDS.update_task_details,
      out: [],
    },
    {
      name: "empty text is a value, not a clear",
      patch: { company: "", position: null },
      clearable: CLEARABLE_FIELDS.update_contact,
      out: ["position"],
    },
    {
      name: "null fields that cannot be cleared are not named",
      patch: { title: null, rrule: null },
      clearable: CLEARABLE_FIELDS.update_event,
      out: ["rrule"],
    },
    {
      name: "instance fields",
      patch: { title: null, starts_at: null, ends_at: "2024-01-01" },
      clearable: CLEARABLE_FIELDS.set_event_instance,
      out: ["starts_at", "title"],
    },
  ]
  it.each(cases)("$name", ({ patch, clearable, out }) => {
    expect(clearedFields(patch, clearable)).toEqual(out)
  })
})
