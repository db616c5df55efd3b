// Places: the creating call and the versioned detail write. update_place has
// no clear list: null leaves a field, an empty text empties it.
import { getItem } from "./items"
import { callRpcValue } from "./rpc"

export interface PlaceDetailParams {
  p_address: string
  p_city: string
  p_region: string
  p_postal: string
  p_category: string
  p_lat: number | null
  p_lng: number | null
  p_country_code: string | null
}

const LEFT_AS_THEY_ARE = {
  p_address: null,
  p_city: null,
  p_region: null,
  p_postal: null,
  p_category: null,
  p_lat: null,
  p_lng: null,
  p_country_code: null,
}

export function createPlace(title: string): Promise<string> {
  return callRpcValue("create_place", { p_title: title })
}

/** Title null leaves it; details null leaves them all. Answers the new version. */
export function updatePlace(
  id: string,
  version: number,
  title: string | null,
  details: PlaceDetailParams | null,
): Promise<number> {
  return callRpcValue("update_place", {
    p_id: id,
    p_expected_version: version,
    p_title: title,
    ...(details ?? LEFT_AS_THEY_ARE),
  })
}

/**
 * A new place with its details: made by name, then its details written on
 * the version it was made at. A failing detail write leaves the place made.
 */
export async function createPlaceWithDetails(title: string, details: PlaceDetailParams): Promise<string> {
  const id = await createPlace(title)
  const item = await getItem(id)
  await updatePlace(id, item?.version ?? 1, null, details)
  return id
}
