// The map of one place on OpenStreetMap raster tiles: a click or a dropped
// pin sets the point. Its own chunk with Leaflet and its style sheet.
import L from "leaflet"
import "leaflet/dist/leaflet.css"
import { useEffect, useRef } from "react"
import { MAP_TILE_URL } from "../../boot/settings"
import type { MapView } from "./placeForm"

export const TILE_ATTRIBUTION =
  '&copy; <a href="https://www.openstreetmap.org/copyright" target="_blank" rel="noopener noreferrer">OpenStreetMap</a> contributors'

/** A map widget with the tiles, zoom range and attribution every map of places uses. */
export function newMap(element: HTMLElement, view: MapView): L.Map {
  const map = L.map(element, { minZoom: 1, maxZoom: 18, zoomControl: true, attributionControl: false })
  L.control.attribution({ position: "bottomright", prefix: false }).addTo(map)
  L.tileLayer(`${MAP_TILE_URL}/{z}/{x}/{y}.png`, { minZoom: 1, maxZoom: 18, attribution: TILE_ATTRIBUTION }).addTo(map)
  map.setView([view.lat, view.lng], view.zoom, { animate: false })
  return map
}

/** A pin drawn as a map-pin glyph, its tip on the point. */
export function pinIcon(size: number, color: string, label: string): L.DivIcon {
  return L.divIcon({
    className: "",
    iconSize: [size, size],
    iconAnchor: [size / 2, size],
    html:
      `<svg aria-label="${label}" role="img" width="${size}" height="${size}" viewBox="0 0 24 24" style="display:block">` +
      `<path fill="${color}" d="M12 2C8.13 2 5 5.13 5 9c0 5.25 7 13 7 13s7-7.75 7-13c0-3.87-3.13-7-7-7zm0 9.5a2.5 2.5 0 1 1 0-5 2.5 2.5 0 0 1 0 5z"/></svg>`,
  })
}

// A click on a copy of the world left or right of the first gives a longitude
// past ±180: it is brought back before it becomes the place's point.
const wrapped = (p: L.LatLng) => {
  const w = p.wrap()
  return { lat: Math.max(-90, Math.min(90, w.lat)), lng: w.lng }
}

export interface PlaceMapProps {
  view: MapView
  point: { lat: number; lng: number } | null
  pinColor: string
  pinLabel: string
  onPoint: (lat: number, lng: number) => void
  onView: (view: MapView) => void
}

export default function PlaceMap({ view, point, pinColor, pinLabel, onPoint, onView }: PlaceMapProps) {
  const box = useRef<HTMLDivElement>(null)
  const map = useRef<L.Map | null>(null)
  const marker = useRef<L.Marker | null>(null)
  const handlers = useRef({ onPoint, onView })
  handlers.current = { onPoint, onView }
  const firstView = useRef(view)

  useEffect(() => {
    const m = newMap(box.current!, firstView.current)
    m.on("click", (e: L.LeafletMouseEvent) => {
      const p = wrapped(e.latlng)
      handlers.current.onPoint(p.lat, p.lng)
    })
    m.on("moveend", () => {
      const c = m.getCenter()
      handlers.current.onView({ lat: c.lat, lng: c.lng, zoom: m.getZoom() })
    })
    map.current = m
    return () => {
      m.remove()
      map.current = null
      marker.current = null
    }
  }, [])

  const lat = point?.lat ?? null
  const lng = point?.lng ?? null
  useEffect(() => {
    const m = map.current
    if (!m) return
    if (lat === null || lng === null) {
      marker.current?.remove()
      marker.current = null
      return
    }
    if (!marker.current) {
      const mk = L.marker([lat, lng], { draggable: true, icon: pinIcon(30, pinColor, pinLabel), keyboard: false })
      mk.on("dragend", () => {
        const p = wrapped(mk.getLatLng())
        handlers.current.onPoint(p.lat, p.lng)
      })
      mk.addTo(m)
      const el = mk.getElement()
      if (el) {
        el.style.cursor = "grab"
        el.dataset.testid = "place-pin"
      }
      marker.current = mk
    } else {
      marker.current.setLatLng([lat, lng])
    }
    m.setView([lat, lng], Math.max(m.getZoom(), 13))
  }, [lat, lng, pinColor, pinLabel])

  return <div ref={box} data-testid="place-map" style={{ height: "100%", width: "100%" }} />
}
