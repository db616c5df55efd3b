// A message's text as text: line breaks kept, long words broken anywhere,
// addresses, e-mails and phone numbers as links. Never markup.
import Link from "@mui/material/Link"
import { useMemo } from "react"
import { linkifyText } from "../components/linkify"

export function MessageBody({ text }: { text: string }) {
  const runs = useMemo(() => linkifyText(text), [text])
  return (
    <div data-message-body style={{ whiteSpace: "pre-wrap", overflowWrap: "anywhere" }}>
      {runs.map((r, i) =>
        r.kind === "text" ? (
          r.text
        ) : (
          <Link
            key={i}
            href={r.href}
            color="inherit"
            underline="always"
            onClick={(e) => e.stopPropagation()}
            {...(r.href.startsWith("http") ? { target: "_blank", rel: "noopener noreferrer" } : {})}
          >
            {r.text}
          </Link>
        ),
      )}
    </div>
  )
}
