// Query options of the event reads, under the keys of the query-key table.
import { queryOptions } from "@tanstack/react-query"
import { queryKey } from "../../data/queryKeys"
import { listEvents, listExceptions, readDetails } from "./eventsData"

export const eventDetailsQuery = (id: string) =>
  queryOptions({ queryKey: queryKey("eventDetails", id), queryFn: () => readDetails(id) })

/** Exceptions of the given series; ids in any order (the key sorts them). */
export const eventExceptionsQuery = (ids: readonly string[]) =>
  queryOptions({
    queryKey: queryKey("eventExceptions", ids),
    queryFn: () => listExceptions([...ids].sort()),
    enabled: ids.length > 0,
  })

export const eventsQuery = (showAll: boolean) =>
  queryOptions({ queryKey: queryKey("eventRows", showAll), queryFn: () => listEvents(showAll) })
