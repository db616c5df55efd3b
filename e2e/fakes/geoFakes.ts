// Local stand-ins for the outside map services, for the browser tests: a tile
// server answering every tile with a fixture PNG, and a geocoder answering in
// the real services' formats from fixture JSON. Each listens on a free port
// of 127.0.0.1 and can be switched to fail the ways real services do.
import { readFileSync } from "node:fs"
import http from "node:http"
import type { AddressInfo, Socket } from "node:net"
import path from "node:path"
import { fileURLToPath } from "node:url"

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures")
const fixture = (name: string) => readFileSync(path.join(FIXTURES, name))

export interface FakeServer {
  url: string
  /** Paths asked for, in order. */
  requests: string[]
  close(): Promise<void>
}

async function listen(handler: http.RequestListener): Promise<FakeServer & { sockets: Set<Socket> }> {
  const requests: string[] = []
  const sockets = new Set<Socket>()
  const server = http.createServer((req, res) => {
    requests.push(req.url ?? "")
    handler(req, res)
  })
  server.on("connection", (s) => {
    sockets.add(s)
    s.on("close", () => sockets.delete(s))
  })
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve))
  const { port } = server.address() as AddressInfo
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    sockets,
    close: () =>
      new Promise<void>((resolve) => {
        for (const s of sockets) s.destroy()
        server.close(() => resolve())
      }),
  }
}

const TILE = /^\/(\d+)\/(\d+)\/(\d+)\.png$/

/** Every "/z/x/y.png" inside the zoom's grid is the fixture tile; anything else is 404. */
export async function startTileServer(): Promise<FakeServer> {
  const png = fixture("tile.png")
  return listen((req, res) => {
    const m = TILE.exec(req.url ?? "")
    const [z, x, y] = m ? m.slice(1).map(Number) : [-1, -1, -1]
    if (!m || z > 19 || x >= 2 ** z || y >= 2 ** z) {
      res.writeHead(404).end()
      return
    }
    res.writeHead(200, {
      "Content-Type": "image/png",
      "Cache-Control": "max-age=3600",
      "Access-Control-Allow-Origin": "*",
    })
    res.end(png)
  })
}

/** How the geocoder answers: as the service would, not at all, with an error page, or too late. */
export type GeocoderMode = "ok" | "down" | "garbage" | "slow"

export interface FakeGeocoder extends FakeServer {
  mode: GeocoderMode
}

/**
 * "/search/geocode/v6/forward" answers the Mapbox feature collection of the
 * first fixture key that the lower-cased query starts with (an empty
 * collection otherwise) and wants an access token; "/search" answers the
 * Nominatim list stored under the exact query (an empty list otherwise).
 */
export async function startGeocoder(): Promise<FakeGeocoder> {
  const forward = JSON.parse(fixture("mapbox-forward.json").toString("utf8")) as Record<string, unknown>
  const search = JSON.parse(fixture("nominatim-search.json").toString("utf8")) as Record<string, unknown>
  const state = { mode: "ok" as GeocoderMode }
  const held: http.ServerResponse[] = []
  const base = await listen((req, res) => {
    const url = new URL(req.url ?? "/", "http://fake")
    const q = url.searchParams.get("q") ?? ""
    const headers = { "Access-Control-Allow-Origin": "*", "Content-Type": "application/json; charset=utf-8" }
    if (state.mode === "down") {
      req.socket.destroy()
      return
    }
    if (state.mode === "slow") {
      held.push(res)
      return
    }
    if (state.mode === "garbage") {
      res.writeHead(200, { ...headers, "Content-Type": "text/html" }).end("<html><body>Service busy</body></html>")
      return
    }
    if (url.pathname === "/search/geocode/v6/forward") {
      if (!url.searchParams.get("access_token")) {
        res.writeHead(401, headers).end(JSON.stringify({ message: "Not Authorized - No Token" }))
        return
      }
      const key = Object.keys(forward).find((k) => q.toLowerCase().startsWith(k))
      const answer = key ? forward[key] : { type: "FeatureCollection", features: [], attribution: "fixture" }
      res.writeHead(200, headers).end(JSON.stringify(answer))
      return
    }
    if (url.pathname === "/search" && url.searchParams.get("format") === "json") {
      res.writeHead(200, headers).end(JSON.stringify(search[q] ?? []))
      return
    }
    res.writeHead(404, headers).end("[]")
  })
  return {
    url: base.url,
    requests: base.requests,
    get mode() {
      return state.mode
    },
    set mode(m: GeocoderMode) {
      state.mode = m
      // Answers held back by a slow spell are never sent.
      for (const r of held.splice(0)) r.destroy()
    },
    close: base.close,
  }
}
