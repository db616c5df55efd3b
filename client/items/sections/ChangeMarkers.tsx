// Dots before a row's title: important, changed, commented.
import Box from "@mui/material/Box"
import { useQuery } from "@tanstack/react-query"
import { createContext, useContext, useMemo, type ReactNode } from "react"
import { freshness, queryKey } from "../../data/queryKeys"
import { callRpcValue, rowsOf } from "../../data/rpc"
import { useSession } from "../../session/SessionProvider"
import { useChangedItems, useCommentedItems } from "../journal/activitySets"

const NONE: ReadonlySet<string> = new Set()

async function fetchImportant(): Promise<ReadonlySet<string>> {
  return new Set(rowsOf<{ id: string }>(await callRpcValue("important_items")).map((r) => r.id))
}

/** Items that matter to the user (polled). */
export function useImportantItems(): ReadonlySet<string> {
  const { session } = useSession()
  const { data } = useQuery({
    queryKey: queryKey("importantItems"),
    queryFn: fetchImportant,
    enabled: !!session,
    ...freshness("importantItems"),
  })
  return data ?? NONE
}

export interface MarkerSets {
  important: ReadonlySet<string>
  changed: ReadonlySet<string>
  commented: ReadonlySet<string>
}

const Markers = createContext<MarkerSets | null>(null)

function useOwnMarkerSets(): MarkerSets {
  const important = useImportantItems()
  const changed = useChangedItems().set
  const commented = useCommentedItems().set
  return useMemo(() => ({ important, changed, commented }), [important, changed, commented])
}

/** Reads the three sets once for all the rows inside. */
export function MarkerSetsProvider({ children }: { children?: ReactNode }) {
  return <Markers.Provider value={useOwnMarkerSets()}>{children}</Markers.Provider>
}

/** The sets of the nearest provider, or null outside one. */
export function useMarkerSets(): MarkerSets | null {
  return useContext(Markers)
}

const Dot = ({ colour, kind }: { colour: string; kind: string }) => (
  <Box
    component="span"
    data-marker={kind}
    sx={{ width: 7, height: 7, borderRadius: "50%", bgcolor: colour, flexShrink: 0 }}
  />
)

function Dots({ id, sets }: { id: string; sets: MarkerSets }) {
  const { important, changed, commented } = sets
  const i = important.has(id)
  const c = changed.has(id)
  const m = commented.has(id)
  if (!i && !c && !m) return null
  return (
    <Box
      component="span"
      sx={{
        display: "inline-flex",
        alignItems: "center",
        gap: "4px",
        mr: "6px",
        flexWrap: "nowrap",
        verticalAlign: "middle",
      }}
    >
      {i && <Dot colour="error.main" kind="important" />}
      {c && <Dot colour="warning.main" kind="changed" />}
      {m && <Dot colour="info.main" kind="commented" />}
    </Box>
  )
}

function StandaloneMarkers({ id }: { id: string }) {
  return <Dots id={id} sets={useOwnMarkerSets()} />
}

/** Nothing for an id in none of the sets; otherwise its dots, red, amber, blue. */
export function ChangeMarkers({ id }: { id: string | null | undefined }) {
  const sets = useMarkerSets()
  if (!id) return null
  return sets ? <Dots id={id} sets={sets} /> : <StandaloneMarkers id={id} />
}
