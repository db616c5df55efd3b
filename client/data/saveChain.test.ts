import { describe, expect, it } from "vitest"
import { createSaveChain, type VersionedWrite } from "./saveChain"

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
