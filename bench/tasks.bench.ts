// Tasks section bench (run by bench/tasks.sh, not part of the tests):
//   1. headless Chromium, time from navigation to the tasks section drawn (its
//      card settled with rows or its empty text), for an account with 5,000
//      tasks, 500 of them with subtasks, beside an empty account;
//   2. the section forest in urgency order over the same rows, beside a plain
//      sort of the rows by creation.
// Figures are medians of several runs, printed side by side.
import { afterAll, beforeAll, describe, it } from "vitest"
import { buildTaskForest, type TaskRowData } from "../client/people/task/taskTree"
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
const TASKS = 5000
const PARENTS = 500
const SUBTASKS_EACH = 3

let stack: SessionStack

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b)
  const m = Math.floor(s.length / 2)
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2
}

function line(label: string, figures: string[]): string {
  return `    ${label.padEnd(44)}${figures.map((f) => f.padStart(14)).join("")}`
}

/**
 * 5,000 tasks straight in the database: 500 parents with three subtasks
 * each, the rest standing alone; statuses, priorities and due dates spread
 * so that every rule of the urgency order is used.
 */
function seed(userId: string): void {
  const uid = `'${userId}'::uuid`
  runSql(
    stack.gateway,
    `do $$
    declare
      p uuid;
      v uuid;
      i int;
      j int;
      n int := 0;
    begin
      for i in 1..${PARENTS} loop
        p := app.new_item(${uid}, 'task', 'Parent ' || i);
        n := n + 1;
        for j in 1..${SUBTASKS_EACH} loop
          v := app.new_item(${uid}, 'task', 'Sub ' || i || '.' || j);
          insert into public.relations (from_id, to_id, kind, created_by) values (v, p, 'belongs_to', ${uid});
          n := n + 1;
        end loop;
      end loop;
      while n < ${TASKS} loop
        v := app.new_item(${uid}, 'task', 'Task ' || n || ' ' || md5(n::text));
        n := n + 1;
      end loop;
      update public.task_details d
         set status = (array['todo', 'in_progress', 'done', 'cancelled'])[1 + abs(hashtext(d.item_id::text)) % 4],
             priority = nullif(abs(hashtext(d.item_id::text || 'p')) % 4, 0),
             due_at = case when abs(hashtext(d.item_id::text || 'd')) % 3 = 0 then null
                           else now() + ((abs(hashtext(d.item_id::text || 'd')) % 60) - 20) * interval '1 day' end
       where d.item_id in (select a.item_id from public.item_access a where a.user_id = ${uid});
      update public.task_details set completed_at = now() where status in ('done', 'cancelled') and completed_at is null;
    end $$;`,
  )
}

/** Milliseconds from the start of navigation to the tasks card settled. */
async function timeSection(state: StoredState): Promise<{ drawn: number; rows: number }> {
  const context = await stack.browser.newContext({ viewport: { width: 1400, height: 900 }, storageState: state })
  const page = await context.newPage()
  await page.goto(`${stack.web.url}/tasks`)
  const handle = await page.waitForFunction(
    () => {
      const card = document.querySelector('[data-section="task"]')
      if (!card || card.querySelector('[role="progressbar"]')) return false
      const rows = card.querySelectorAll("[data-row]").length
      if (rows === 0 && !card.querySelector("[data-empty-text]") && !card.hasAttribute("data-empty")) return false
      return { drawn: performance.now(), rows }
    },
    undefined,
    { polling: "raf", timeout: 180_000 },
  )
  const out = (await handle.jsonValue()) as { drawn: number; rows: number }
  await context.close()
  return out
}

describe("tasks section", () => {
  beforeAll(async () => {
    stack = await startSectionsStack("bench-tasks-dist")
  }, 600_000)

  afterAll(async () => {
    await stack?.close()
  })

  it(`${TASKS} tasks (${PARENTS} with subtasks), beside an empty account`, async () => {
    const emptyOne: Account = { email: "tasks-empty@bench.test", name: "Bench Empty", password: "Bench-pass-1" }
    const fullOne: Account = { email: "tasks-full@bench.test", name: "Bench Full", password: "Bench-pass-2" }
    await approvedAccount(stack.gateway, emptyOne)
    seed(await approvedAccount(stack.gateway, fullOne))
    runSql(stack.gateway, "analyze")
    const emptyState = await signedInState(stack, emptyOne)
    const fullState = await signedInState(stack, fullOne)
    // A warm-up each, then the two accounts in turns so both meet the same machine.
    await timeSection(emptyState)
    await timeSection(fullState)
    const empty: number[] = []
    const full: number[] = []
    let rows = 0
    for (let i = 0; i < RUNS; i++) {
      empty.push((await timeSection(emptyState)).drawn)
      const f = await timeSection(fullState)
      full.push(f.drawn)
      rows = f.rows
    }
    console.log(
      [
        "",
        `  Tasks section, navigation to drawn (median of ${RUNS}, ms)`,
        line("", ["empty account", "5,000 tasks"]),
        line(`section drawn (${rows} rows on screen)`, [median(empty).toFixed(0), median(full).toFixed(0)]),
        line("spread (min..max)", [
          `${Math.min(...empty).toFixed(0)}..${Math.max(...empty).toFixed(0)}`,
          `${Math.min(...full).toFixed(0)}..${Math.max(...full).toFixed(0)}`,
        ]),
        line("full / empty", ["", (median(full) / median(empty)).toFixed(2)]),
      ].join("\n"),
    )
  }, 1_800_000)
})

function taskRows(): TaskRowData[] {
  const rows: TaskRowData[] = []
  const statuses = ["todo", "in_progress", "done", "cancelled"]
  for (let i = 0; i < TASKS; i++) {
    const parent = i >= PARENTS && i < PARENTS * (1 + SUBTASKS_EACH) ? `t${i % PARENTS}` : null
    const status = statuses[(i * 7) % 4]
    rows.push({
      id: `t${i}`,
      title: `Task ${(i * 104729) % TASKS}`,
      version: 1,
      created_at: `2026-0${1 + (i % 9)}-${String(1 + (i % 28)).padStart(2, "0")}T10:00:00Z`,
      my_level: "owner",
      is_orphan: parent === null,
      parents: parent ? [{ id: parent, type: "task" }] : null,
      status,
      priority: i % 4 === 0 ? null : i % 4,
      due_at: i % 3 === 0 ? null : `2026-${String(1 + (i % 12)).padStart(2, "0")}-10T00:00:00Z`,
      completed_at:
        status === "done" || status === "cancelled" ? `2026-05-${String(1 + (i % 28)).padStart(2, "0")}` : null,
    })
  }
  return rows
}

describe("task forest", () => {
  it(`${TASKS} rows in urgency order, beside a plain sort of the same rows`, () => {
    const rows = taskRows()
    const runs = Math.max(RUNS, 15)
    const forest: number[] = []
    const plain: number[] = []
    for (let round = 0; round <= runs; round++) {
      let t0 = performance.now()
      buildTaskForest(rows)
      if (round > 0) forest.push(performance.now() - t0)
      t0 = performance.now()
      ;[...rows].sort((a, b) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0))
      if (round > 0) plain.push(performance.now() - t0)
    }
    console.log(
      [
        "",
        `  Task forest over ${TASKS} rows (median of ${runs}, ms)`,
        line("", ["plain sort", "forest"]),
        line("build", [median(plain).toFixed(2), median(forest).toFixed(2)]),
        line("forest / plain sort", ["", (median(forest) / median(plain)).toFixed(2)]),
      ].join("\n"),
    )
  })
})
