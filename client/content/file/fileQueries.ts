// Cached reads of a file's contents and the keys its writes make stale.
import { queryOptions, type QueryClient } from "@tanstack/react-query"
import { fetchFileDetails, listFileVariants, signedUrl } from "../../data/files"
import { invalidateKeys, queryKey } from "../../data/queryKeys"
import { t } from "../../i18n"

export function fileDetailsQuery(id: string) {
  return queryOptions({ queryKey: queryKey("fileDetails", id), queryFn: () => fetchFileDetails(id) })
}

/** The current content's link, read again well before it runs out. */
export function fileHrefQuery(id: string, path: string) {
  return queryOptions({
    queryKey: queryKey("fileHref", id, path),
    queryFn: () => signedUrl(path),
    staleTime: 30 * 60 * 1000,
  })
}

export function fileVariantsQuery(id: string) {
  return queryOptions({ queryKey: queryKey("fileVariants", id), queryFn: () => listFileVariants(id) })
}

/** After a new content, a new current variant or a change of who keeps one. */
export async function invalidateFileContent(client: QueryClient, id: string): Promise<void> {
  await Promise.all([
    invalidateKeys(client, "fileVariants", id),
    invalidateKeys(client, "fileDetails", id),
    invalidateKeys(client, "fileHref", id),
  ])
}

/** After uploads and folder changes of the files section. */
export async function invalidateFileTrees(client: QueryClient): Promise<void> {
  await Promise.all([
    invalidateKeys(client, "fileTree"),
    invalidateKeys(client, "fileTreeForHost"),
    invalidateKeys(client, "hostCounts"),
  ])
}

/** The size of a stored content, always in kilobytes. */
export function sizeInKB(bytes: number | null | undefined): string {
  return `${Math.round(Math.max(0, bytes ?? 0) / 1024)} ${t("ui.file.unitKB")}`
}
