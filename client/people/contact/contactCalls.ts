// A contact card's details: reading them, and the create and update calls.
import { queryOptions } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { callRpcValue } from "../../data/rpc"
import { readContactDetails } from "../../data/tables"

/** The card's fields as typed: lists as one text each, the birthday as "yyyy-MM-dd" or "". */
export interface ContactFields {
  emails: string
  phones: string
  company: string
  position: string
  birthday: string
}

export const NO_FIELDS: ContactFields = { emails: "", phones: "", company: "", position: "", birthday: "" }

/** Parts of a typed list: split at commas and line breaks, trimmed, empty ones dropped. */
export function splitList(text: string): string[] {
  return text
    .split(/[,\n\r]/)
    .map((s) => s.trim())
    .filter((s) => s !== "")
}

const listText = (v: unknown) => (Array.isArray(v) ? v.filter((x) => typeof x === "string").join(", ") : "")

export function contactDetailsQuery(id: string) {
  return queryOptions({
    queryKey: queryKey("contactDetails", id),
    queryFn: async (): Promise<ContactFields> => {
      const d = await readContactDetails(id)
      if (!d) return NO_FIELDS
      return {
        emails: listText(d.emails),
        phones: listText(d.phones),
        company: d.company ?? "",
        position: d.position ?? "",
        birthday: d.birthday ?? "",
      }
    },
  })
}

export function createContact(name: string, f: ContactFields): Promise<string> {
  return callRpcValue<"create_contact", string>("create_contact", {
    p_title: name.trim(),
    p_emails: splitList(f.emails),
    p_phones: splitList(f.phones),
    p_birthday: f.birthday || null,
    p_company: f.company || null,
    p_position: f.position || null,
  })
}

/**
 * Saves the title (null when unchanged) and, when any field changed, all of
 * them: company and position as typed, an empty birthday cleared.
 */
export function updateContact(
  id: string,
  version: number,
  title: string | null,
  fields: ContactFields | null,
): Promise<number> {
  return callRpcValue<"update_contact", number>("update_contact", {
    p_id: id,
    p_expected_version: version,
    p_title: title,
    p_emails: fields ? splitList(fields.emails) : null,
    p_phones: fields ? splitList(fields.phones) : null,
    p_birthday: fields?.birthday || null,
    p_company: fields ? fields.company : null,
    p_position: fields ? fields.position : null,
    p_clear: fields && !fields.birthday ? ["birthday"] : null,
  })
}
