// The client itself: the providers in their fixed order around the root gate.
// The entry loads this module only once the build's settings are known to be
// complete, since the backend connection is made as it loads.
import { QueryClientProvider } from "@tanstack/react-query"
import type { ReactNode } from "react"
import { ToastHost } from "../components/ToastHost"
import { FormatGate } from "../i18n/FormatGate"
import { MY_STATUS_KEY } from "../session/accountStatus"
import { SessionProvider, useSession } from "../session/SessionProvider"
import { HeaderProvider } from "../shell/HeaderProvider"
import { ThemeGate } from "../theme/ThemeGate"
import { RootGate } from "./RootGate"
import { createQueryClient } from "./startup"

/** The stored language governs only a signed-in user; signed out, the sign-in screen's choice does. */
function SessionFormatGate({ children }: { children: ReactNode }) {
  const { session } = useSession()
  return <FormatGate followStored={session !== null}>{children}</FormatGate>
}

const queryClient = createQueryClient()
// The root gate has just read the status; the layout and the pages that mount
// after it need not read it again (a change of account removes it, and what
// changes it marks it stale).
queryClient.setQueryDefaults(MY_STATUS_KEY, { staleTime: 60_000 })

export function Application() {
  return (
    <QueryClientProvider client={queryClient}>
      <ThemeGate>
        <ToastHost>
          <SessionProvider>
            <HeaderProvider>
              <SessionFormatGate>
                <RootGate />
              </SessionFormatGate>
            </HeaderProvider>
          </SessionProvider>
        </ToastHost>
      </ThemeGate>
    </QueryClientProvider>
  )
}
