// The one connection to the backend. Every read and write of the client goes
// through this object, so the session it holds is the one all calls carry.
import { createClient } from "@supabase/supabase-js"
import { BACKEND_URL, PUBLISHABLE_KEY } from "../boot/settings"

export const backend = createClient(BACKEND_URL, PUBLISHABLE_KEY)

export type Backend = typeof backend
