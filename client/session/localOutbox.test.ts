import { describe, expect, it } from "vitest"
import { localOutboxAddress } from "./localOutbox"

describe("outbox of the local backend", () => {
  it.each<[string, string | null]>([
    ["http://127.0.0.1:54321", "http://127.0.0.1:54321/_local/outbox"],
    ["http://localhost:8080/", "http://localhost:8080/_local/outbox"],
    ["http://[::1]:9000", "http://[::1]:9000/_local/outbox"],
    ["https://abc.supabase.co", null],
    ["http://192.168.1.5:54321", null],
    ["not an address", null],
  ])("%s", (backend, outbox) => {
    expect(localOutboxAddress(backend)).toBe(outbox)
  })
})
