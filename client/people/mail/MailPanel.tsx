// The mail section: the shared panel, read again as soon as the backend
// files a new mail, so an open section shows it without a reload.
import { useQueryClient } from "@tanstack/react-query"
import { useEffect } from "react"
import { invalidateKeys } from "../../data/queryKeys"
import { SectionPanel } from "../../items/sections/SectionPanel"
import type { SectionProps } from "../../items/sections/sectionProps"
import { watchNewMail } from "./mailLive"

export default function MailPanel(props: SectionProps) {
  const client = useQueryClient()
  // Captured mail starts out in no folder and on no host, so only the
  // section's own read can change; host panels are left alone.
  const own = !props.host
  useEffect(() => {
    if (!own) return
    return watchNewMail(() => void invalidateKeys(client, "mailTree"))
  }, [own, client])
  return <SectionPanel type="mail" {...props} />
}
