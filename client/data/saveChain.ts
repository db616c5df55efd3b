// Versioned writes of one editor run one after another, each carrying the
// version the previous one returned, so an editor never conflicts with itself.

/** One versioned write: called with the version to send, returns the new version. */
export type VersionedWrite = (version: number) => Promise<number>

export interface SaveChain {
  /** Queues a write; the promise settles with that write's own outcome. */
  enqueue: (write: VersionedWrite) => Promise<number>
  /** The version the screen has read; taken only while nothing is queued. */
  offerVersion: (version: number) => void
  current: () => number
  pending: () => number
}

/** The chain without React: onFailure is told about every failed write before its caller. */
export function createSaveChain(initial: number, onFailure: (e: unknown) => void): SaveChain {
  let current = initial
  let pending = 0
  let tail: Promise<unknown> = Promise.resolve()

  const enqueue = (write: VersionedWrite): Promise<number> => {
    pending += 1
    const run = async (): Promise<number> => {
      try {
        const next = await write(current)
        current = next
        return next
      } catch (e) {
        onFailure(e)
        throw e
      } finally {
        pending -= 1
      }
    }
    const result = tail.then(run)
    // The next write waits for this one to settle, whether it worked or not.
    tail = result.then(
      () => undefined,
      () => undefined,
    )
    return result
  }

  const offerVersion = (version: number) => {
    // While writes are queued the chain's own results are newer than what the screen read.
    if (pending === 0) current = version
  }

  return { enqueue, offerVersion, current: () => current, pending: () => pending }
}

/** Fields of updates that can be emptied, per procedure (names without the parameter prefix). */
export const CLEARABLE_FIELDS = {
  update_task_details: ["priority", "start_at", "due_at"],
  update_contact: ["birthday", "company", "position"],
  update_event: ["ends_at", "location_text", "rrule"],
  set_event_instance: ["starts_at", "ends_at", "title", "location_text"],
} as const

/** The clearable fields that the patch sets to null: what goes into `p_clear`. */
export function clearedFields(patch: Readonly<Record<string, unknown>>, clearable: readonly string[]): string[] {
  return clearable.filter((f) => Object.prototype.hasOwnProperty.call(patch, f) && patch[f] === null)
}
