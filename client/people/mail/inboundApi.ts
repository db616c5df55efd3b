// Sender addresses of mail capture: read from the user's own rows, written
// through the two procedures.
import { queryOptions, type QueryClient } from "@tanstack/react-query"
import { callRpc } from "../../data/rpc"
import { readInboundAddresses } from "../../data/tables"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { isValidEmail } from "../emailSyntax"

export type { InboundAddress } from "../../data/tables"

/** The backend refuses more; the form stops short of it. */
export const INBOUND_LIMIT = 10

export function inboundAddressesQuery() {
  return queryOptions({ queryKey: queryKey("inboundAddresses"), queryFn: readInboundAddresses })
}

export async function addInboundAddress(email: string): Promise<void> {
  await callRpc("add_inbound_address", { p_email: email.trim() })
}

export async function removeInboundAddress(email: string): Promise<void> {
  await callRpc("remove_inbound_address", { p_email: email })
}

export function invalidateInboundAddresses(client: QueryClient): Promise<void> {
  return invalidateKeys(client, "inboundAddresses")
}

/** Whether the add button (and Enter) may add the typed text now. */
export function canAddInbound(text: string, count: number | undefined, busy: boolean): boolean {
  return count !== undefined && count < INBOUND_LIMIT && !busy && isValidEmail(text)
}

/** At the limit the field is closed and says why. */
export function inboundAtLimit(count: number | undefined): boolean {
  return count !== undefined && count >= INBOUND_LIMIT
}
