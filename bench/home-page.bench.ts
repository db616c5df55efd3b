// Home page bench (run by bench/home-page.sh, not part of the tests):
//   1. headless Chromium, time from navigation to the shell drawn, the first
//      card and all cards of the home page settled, for an account with 2,000
//      items across the sections beside an empty account, right after the
//      items were created and again after ANALYZE; with when the section reads
//      were sent and answered, and the backend calls made more than once;
//   2. the tree builders over 10,000 rows, beside a plain sort of the same rows.
// Figures are medians of several runs, printed side by side.
import { afterAll, beforeAll, describe, it } from "vitest"
import { buildFolderTree, buildSameTypeForest, type TreeRow } from "../client/data/trees"
import { flattenTree, nodeComparator, sortTree } from "../client/items/sections/treeView"
import {
  approvedAccount,
  runSql,
  signedInState,
  startSectionsStack,
  type Account,
  type StoredState,
} from "../e2e/sections/stack"
import type { SessionStack } from "../e2e/browser/sessionStack"

const RUNS = Number(process.env.BENCH_RUNS ?? 5)
const ITEMS = 2000
const TREE_ROWS = 10_000

let stack: SessionStack

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b)
  const m = Math.floor(s.length / 2)
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2
}

function row(label: string, figures: string[]): string {
  return `    ${label.padEnd(44)}${figures.map((f) => f.padStart(14)).join("")}`
}

// Items per section: [type, count, folder type, folders]. Half of a folder
// section's items stand in one of its folders.
const MIX: [string, number, string | null, number][] = [
  ["task", 250, null, 0],
  ["event", 200, null, 0],
  ["list", 140, "list_folder", 10],
  ["note", 300, "note_folder", 20],
  ["file", 140, "folder", 10],
  ["project", 100, null, 0],
  ["space", 45, null, 0],
  ["place", 120, "place_folder", 5],
  ["contact", 200, "contact_folder", 5],
  ["chat", 100, "chat_folder", 5],
  ["mail", 300, "mail_folder", 10],
  ["tag", 40, null, 0],
]

/** Fills the account straight in the database, as the backend's own superuser. */
function seed(userId: string): number {
  const total = MIX.reduce((n, [, c, , f]) => n + c + f, 0)
  const uid = `'${userId}'::uuid`
  const sql = `
    do $$
    declare
      f uuid[];
      v uuid;
      i int;
    begin
      ${MIX.map(
        ([type, count, folder, folders]) => `
      f := '{}';
      ${folder ? `for i in 1..${folders} loop f := f || app.new_item(${uid}, '${folder}', '${folder} ' || i); end loop;` : ""}
      for i in 1..${count} loop
        v := app.new_item(${uid}, '${type}', '${type} ' || i || ' ' || md5(i::text));
        ${
          folder
            ? `if i % 2 = 0 then
          insert into public.relations (from_id, to_id, kind, created_by) values (v, f[1 + (i / 2) % ${folders}], 'belongs_to', ${uid});
        end if;`
            : ""
        }
      end loop;`,
      ).join("\n")}
    end $$;`
  runSql(stack.gateway, sql)
  return total
}

interface HomeTimes {
  /** The application frame (bar, navigation, page area) is drawn. */
  shell: number
  /** The first card stands settled. */
  first: number
  /** All twelve cards stand settled (rows, empty text or chip). */
  all: number
  rows: number
  /** The first section read sent, the last one answered. */
  readsSent: number
  readsAnswered: number
  /** Backend calls made more than once before the cards settled, with their counts. */
  repeated: string[]
}

/** The section reads among the backend calls: those the cards wait for. */
const SECTION_READ = /^(list_my_\w+|list_tags)$/

/** Milliseconds from the start of navigation to each step of the home page. */
async function timeHome(state: StoredState): Promise<HomeTimes> {
  const context = await stack.browser.newContext({ viewport: { width: 1400, height: 900 }, storageState: state })
  const page = await context.newPage()
  await page.goto(`${stack.web.url}/`)
  const handle = await page.waitForFunction(
    () => {
      type Marks = { shell?: number; first?: number }
      const w = window as unknown as { __homeMarks?: Marks }
      const marks = (w.__homeMarks ??= {})
      const now = performance.now()
      if (marks.shell === undefined && document.querySelector('[data-testid="app-frame"]')) marks.shell = now
      const cards = [...document.querySelectorAll("[data-section]")]
      const settled = cards.filter(
        (c) =>
          !c.querySelector('[role="progressbar"]') &&
          (c.hasAttribute("data-empty") || c.querySelector("[data-row], [data-empty-text]")),
      )
      if (marks.first === undefined && settled.length > 0) marks.first = now
      if (cards.length !== 12 || settled.length !== 12) return false
      return {
        shell: marks.shell ?? now,
        first: marks.first,
        all: now,
        rows: document.querySelectorAll("[data-row]").length,
      }
    },
    undefined,
    { polling: "raf", timeout: 180_000 },
  )
  const out = (await handle.jsonValue()) as Omit<HomeTimes, "readsSent" | "readsAnswered" | "repeated">
  const calls = await page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .filter((e) => e.name.includes("/rest/v1/"))
      .map((e) => {
        const t = e as PerformanceResourceTiming
        return { name: new URL(t.name).pathname.split("/").pop() ?? "", start: t.startTime, end: t.responseEnd }
      }),
  )
  await context.close()
  const reads = calls.filter((c) => SECTION_READ.test(c.name))
  const counts = new Map<string, number>()
  for (const c of calls) counts.set(c.name, (counts.get(c.name) ?? 0) + 1)
  return {
    ...out,
    readsSent: Math.min(...reads.map((c) => c.start)),
    readsAnswered: Math.max(...reads.map((c) => c.end)),
    repeated: [...counts].filter(([, n]) => n > 1).map(([name, n]) => `${name} x${n}`),
  }
}

/** Warm-up once each, then alternate the two accounts so both see the same machine. */
async function measurePair(a: StoredState, b: StoredState): Promise<[HomeTimes[], HomeTimes[]]> {
  await timeHome(a)
  await timeHome(b)
  const xs: HomeTimes[] = []
  const ys: HomeTimes[] = []
  for (let i = 0; i < RUNS; i++) {
    xs.push(await timeHome(a))
    ys.push(await timeHome(b))
  }
  return [xs, ys]
}

function pairRows(title: string, empty: HomeTimes[], full: HomeTimes[]): string[] {
  type Step = "shell" | "first" | "all" | "readsSent" | "readsAnswered"
  const med = (xs: HomeTimes[], k: Step) => median(xs.map((x) => x[k]))
  const fig = (xs: HomeTimes[], k: Step) => med(xs, k).toFixed(0)
  const ratio = med(full, "all") / med(empty, "all")
  return [
    "",
    `  ${title} (median of ${RUNS}, ms)`,
    row("", ["empty account", "full account"]),
    row("first section read sent", [fig(empty, "readsSent"), fig(full, "readsSent")]),
    row("shell drawn", [fig(empty, "shell"), fig(full, "shell")]),
    row("last section read answered", [fig(empty, "readsAnswered"), fig(full, "readsAnswered")]),
    row("first card settled", [fig(empty, "first"), fig(full, "first")]),
    row(`all cards settled (${full[0]?.rows ?? 0} rows drawn)`, [fig(empty, "all"), fig(full, "all")]),
    // The client's own part: from the frame to the cards, without the boot before it.
    row("shell drawn to all cards settled", [
      median(empty.map((x) => x.all - x.shell)).toFixed(0),
      median(full.map((x) => x.all - x.shell)).toFixed(0),
    ]),
    row("all cards settled, spread (min..max)", [
      `${Math.min(...empty.map((x) => x.all)).toFixed(0)}..${Math.max(...empty.map((x) => x.all)).toFixed(0)}`,
      `${Math.min(...full.map((x) => x.all)).toFixed(0)}..${Math.max(...full.map((x) => x.all)).toFixed(0)}`,
    ]),
    row("full / empty, all cards settled (goal 1.30)", ["", ratio.toFixed(2)]),
    `    calls made twice or more before the cards settled (last run): ${
      [...new Set([...(empty.at(-1)?.repeated ?? []), ...(full.at(-1)?.repeated ?? [])])].join(", ") || "none"
    }`,
  ]
}

describe("home page", () => {
  // Only the browser part needs the backend; the tree builders run without it.
  beforeAll(async () => {
    stack = await startSectionsStack("bench-home-dist")
  }, 600_000)

  afterAll(async () => {
    await stack?.close()
  })

  it(`${ITEMS} items across the sections, beside an empty account, before and after ANALYZE`, async () => {
    const emptyOne: Account = { email: "bench-empty@bench.test", name: "Bench Empty", password: "Bench-pass-1" }
    const fullOne: Account = { email: "bench-full@bench.test", name: "Bench Full", password: "Bench-pass-2" }
    await approvedAccount(stack.gateway, emptyOne)
    const seeded = seed(await approvedAccount(stack.gateway, fullOne))
    const emptyState = await signedInState(stack, emptyOne)
    const fullState = await signedInState(stack, fullOne)

    // As a user meets it right after creating many items: statistics not yet caught up.
    const [fresh0, fresh1] = await measurePair(emptyState, fullState)
    runSql(stack.gateway, "analyze")
    const [analysed0, analysed1] = await measurePair(emptyState, fullState)
    console.log(
      [
        ...pairRows(`Home page, right after creating ${seeded} items`, fresh0, fresh1),
        ...pairRows("Home page, after ANALYZE", analysed0, analysed1),
      ].join("\n"),
    )
  }, 1_800_000)
})

/** Rows of one folder section: 5 % folders, two levels deep, a quarter of the items in two folders. */
function treeRows(n: number): TreeRow[] {
  const rows: TreeRow[] = []
  const folders = Math.max(1, Math.floor(n / 20))
  const fid = (i: number) => `f${i}`
  for (let i = 0; i < folders; i++) {
    const parent = i >= 10 ? [{ id: fid(i % 10), type: "note_folder" }] : []
    rows.push({
      id: fid(i),
      title: `Folder ${(i * 7919) % folders}`,
      item_type: "note_folder",
      created_at: `2024-01-01T00:00:${String(i % 60).padStart(2, "0")}Z`,
      my_level: "owner",
      is_orphan: false,
      parents: parent,
    })
  }
  for (let i = 0; rows.length < n; i++) {
    const parents = i % 3 === 0 ? [] : [{ id: fid(i % folders), type: "note_folder" }]
    if (i % 4 === 0) parents.push({ id: fid((i * 13) % folders), type: "note_folder" })
    rows.push({
      id: `n${i}`,
      title: `Заметка ${(i * 104729) % n} note`,
      item_type: "note",
      created_at: `2024-02-${String(1 + (i % 28)).padStart(2, "0")}T10:00:00Z`,
      my_level: "owner",
      is_orphan: i % 5 === 0,
      parents,
    })
  }
  return rows
}

const collectGarbage = (globalThis as { gc?: () => void }).gc ?? (() => undefined)

/** Tree runs are cheap: take more of them than the browser runs. */
const TREE_RUNS = Math.max(RUNS, 15)

/**
 * Medians of each function's times, run in turns (one of each per round, a
 * first round discarded) so that a busy moment of the machine falls on all
 * of them alike.
 */
function timeInTurns(fns: (() => void)[]): number[] {
  const times: number[][] = fns.map(() => [])
  for (let round = 0; round < TREE_RUNS + 1; round++) {
    fns.forEach((fn, i) => {
      collectGarbage()
      const t0 = performance.now()
      fn()
      if (round > 0) times[i].push(performance.now() - t0)
    })
  }
  return times.map(median)
}

describe("tree builders", () => {
  it(`${TREE_ROWS} rows, beside a plain sort of the same rows`, () => {
    const rows = treeRows(TREE_ROWS)
    const forestRows = rows.map((r) => ({
      ...r,
      item_type: "project",
      parents: (r.parents ?? []).map((p) => ({ ...p, type: "project" })),
    }))
    const collator = new Intl.Collator("ru")
    const tree = buildFolderTree(rows)
    const [plain, folder, forest, resort] = timeInTurns([
      () => void [...rows].sort((a, b) => collator.compare(a.title ?? "", b.title ?? "")),
      () => void buildFolderTree(rows),
      () => void buildSameTypeForest(forestRows),
      () => void flattenTree(sortTree(tree, nodeComparator("created", "desc"))),
    ])
    console.log(
      [
        "",
        `  Tree builders over ${TREE_ROWS} rows (median of ${TREE_RUNS}, ms)`,
        row("", ["plain sort", "measured"]),
        row(`buildFolderTree (goal ${(1.2 * plain).toFixed(1)}, 1.2x)`, [plain.toFixed(1), folder.toFixed(1)]),
        row("buildSameTypeForest", [plain.toFixed(1), forest.toFixed(1)]),
        row("card sort by date + flatten", [plain.toFixed(1), resort.toFixed(1)]),
      ].join("\n"),
    )
  }, 600_000)
})
