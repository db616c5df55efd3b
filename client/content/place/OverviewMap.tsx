// All listed places on one map, fitted to them; a marker's popup leads to the
// place's page. Its own chunk with Leaflet.
import L from "leaflet"
import { useEffect, useRef } from "react"
import { newMap, pinIcon } from "./PlaceMap"
import { fitMapToPoints } from "./placeForm"
import type { MapPoint } from "./placeRows"

export interface OverviewMapProps {
  points: MapPoint[]
  width: number
  height: number
  untitled: string
  onOpen: (id: string) => void
}

function popupContent(title: string, open: () => void): HTMLElement {
  const b = document.createElement("button")
  b.type = "button"
  b.textContent = title
  b.style.cssText =
    "border:0;background:none;padding:0;color:#1976d2;font:inherit;cursor:pointer;text-decoration:underline"
  b.addEventListener("click", open)
  return b
}

export default function OverviewMap({ points, width, height, untitled, onOpen }: OverviewMapProps) {
  const box = useRef<HTMLDivElement>(null)
  const first = useRef({ points, width, height })
  const map = useRef<L.Map | null>(null)
  const layer = useRef<L.LayerGroup | null>(null)
  const open = useRef(onOpen)
  open.current = onOpen

  useEffect(() => {
    const f = first.current
    const m = newMap(box.current!, fitMapToPoints(f.points, f.width, f.height))
    map.current = m
    layer.current = L.layerGroup().addTo(m)
    return () => {
      m.remove()
      map.current = null
    }
  }, [])

  useEffect(() => {
    const group = layer.current
    if (!group) return
    group.clearLayers()
    for (const p of points) {
      const title = p.title ? p.title : untitled
      L.marker([p.lat, p.lng], { icon: pinIcon(34, "#1976d2", title), title })
        .bindPopup(
          popupContent(title, () => open.current(p.id)),
          { offset: [0, 40], closeButton: false },
        )
        .addTo(group)
    }
  }, [points, untitled])

  return <div ref={box} data-testid="places-overview-map" style={{ height: "100%", width: "100%" }} />
}
