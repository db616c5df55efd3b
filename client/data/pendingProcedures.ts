// Procedures the client is written against that the database does not have
// yet. Each leaves this list when its migration lands; until then the UI offers
// nothing that would call it (see `isProcedureReady`). Parameters as in the
// catalogue: a trailing "?" marks one that some calls leave out.
export const PENDING_PROCEDURES = {} as const satisfies Record<string, readonly `p_${string}`[]>

export type PendingProcedure = keyof typeof PENDING_PROCEDURES

/** False while the database lacks the procedure: the UI must not offer what calls it. */
export function isProcedureReady(name: string): boolean {
  return !Object.prototype.hasOwnProperty.call(PENDING_PROCEDURES, name)
}
