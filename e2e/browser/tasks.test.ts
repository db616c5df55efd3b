// Tasks end to end with two users: a task made with its due date and
// priority, subtasks, completion from the status menu, the urgency order of
// the section, assignment accepted and declined, and a task placed into a
// project and detached. A real local backend, the client built against it,
// Debian's Chromium.
import type { Locator, Page } from "playwright-core"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import type { Account } from "../sections/stack"

const TOM: Account = { email: "tom.tasks@e2e.test", name: "Tom Tasks", password: "Tom-pass-1" }
const ADA: Account = { email: "ada.tasks@e2e.test", name: "Ada Assignee", password: "Ada-pass-1" }

vi.setConfig({ testTimeout: 240_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers

interface TaskRow {
  id: string
  title: string
  status: string
  priority: number | null
  due_at: string | null
  completed_at: string | null
  parents: { id: string; type: string }[] | null
}

const tasksOf = (who: Account, host?: string) =>
  users.call<TaskRow[]>(who, "list_my_tasks", host ? { p_show_all: false, p_host: host } : { p_show_all: false })
const taskNamed = async (who: Account, title: string) => (await tasksOf(who)).find((r) => r.title === title)

const row = (scope: Locator, title: string) =>
  scope
    .locator("[data-row]")
    .filter({ has: scope.page().locator("[data-title]", { hasText: new RegExp(`^${title}$`) }) })
    .first()
/** The add button of a card with rows. */
const addButton = (scope: Page | Locator, label: string) => scope.locator(`[aria-label="${label}"]:visible`).first()
/** The add button of an empty card: its chip's (the card's own button hides once it knows it is empty). */
const chipButton = (page: Page, label: string) => page.getByTestId("empty-strip").locator(`[aria-label="${label}"]`)
const card = (page: Page) => page.locator('[data-section="task"]').first()

async function pickDay(page: Page, scope: Locator, nth: number, day: string) {
  await scope
    .getByRole("button", { name: /choose date/i })
    .nth(nth)
    .click()
  await page.getByRole("gridcell", { name: day, exact: true }).click()
}

beforeAll(async () => {
  users = await startWithUsers("e2e-tasks-dist", [TOM, ADA])
  // Tom keeps Ada among his connections, so he may assign her.
  await users.call(TOM, "set_connection", { p_other: users.ids[ADA.email], p_tier: 1 })
}, 600_000)

afterAll(async () => {
  await users?.close()
})

describe("tasks", () => {
  it("makes a task with due date and priority, adds subtasks and completes one", async () => {
    const page = await users.openAs(TOM, "/tasks")
    await chipButton(page, "Add task").click()
    let dialog = page.getByRole("dialog")
    await dialog.getByLabel("Name").fill("Paint the fence")
    await pickDay(page, dialog, 1, "20")
    await dialog.getByRole("button", { name: "Add" }).click()
    await dialog.waitFor({ state: "detached" })
    await row(card(page), "Paint the fence").waitFor()
    const fence = (await taskNamed(TOM, "Paint the fence"))!
    expect(fence.due_at).toMatch(/-20T/)

    // Priority from the task's page.
    await row(card(page), "Paint the fence").click()
    await page.getByTestId("task-fields").waitFor()
    await page.getByTestId("task-priority").getByRole("button", { name: "High priority" }).click()
    await poll(async () => (await taskNamed(TOM, "Paint the fence"))?.priority).toBe(3)

    // A subtask made inside the add dialog of the task's own tasks panel is attached at once.
    await chipButton(page, "Add task").click()
    dialog = page.getByTestId("add-to-dialog")
    await addButton(dialog, "New task").click()
    const create = page.getByRole("dialog").filter({ hasText: "New task" }).last()
    await create.getByLabel("Name").fill("Buy paint")
    await create.getByRole("button", { name: "Add" }).click()
    await dialog.waitFor({ state: "detached" })
    // A second one made elsewhere is picked from the list.
    await users.call(TOM, "create_task", {
      p_title: "Sand the boards",
      p_start_at: null,
      p_due_at: null,
      p_status: "todo",
      p_priority: null,
    })
    await addButton(page, "Add task").click()
    dialog = page.getByTestId("add-to-dialog")
    await row(dialog, "Sand the boards").click()
    await dialog.waitFor({ state: "detached" })
    await poll(async () => (await tasksOf(TOM, fence.id)).map((r) => r.title).sort()).toEqual([
      "Buy paint",
      "Sand the boards",
    ])

    // The section nests them; completing one from its status menu records when and moves it below the open one.
    await page.goto(`${users.stack.web.url}/tasks`)
    const fenceRow = row(card(page), "Paint the fence")
    await poll(() => fenceRow.getAttribute("data-open")).toBe("false")
    await fenceRow.getByRole("button", { name: "task", exact: true }).click()
    const subtitles = () => card(page).locator('[data-row][data-depth="1"] [data-title]').allTextContents()
    await poll(subtitles).toHaveLength(2)
    await row(card(page), "Buy paint").click({ button: "right" })
    await page.getByTestId("task-status-menu").getByRole("menuitem", { name: "completed" }).click()
    await poll(async () => (await taskNamed(TOM, "Buy paint"))?.status).toBe("done")
    expect((await taskNamed(TOM, "Buy paint"))?.completed_at).not.toBeNull()
    await poll(subtitles).toEqual(["Sand the boards", "Buy paint"])
    await poll(() => row(card(page), "Buy paint").locator("[data-task-status]").getAttribute("data-task-status")).toBe(
      "done",
    )
    expect(new URL(page.url()).pathname).toBe("/tasks")
  })

  it("orders the section by urgency", async () => {
    const day = 86_400_000
    const at = (offset: number) => new Date(Date.now() + offset).toISOString()
    const make = (title: string, due: string | null, priority: number | null, status = "todo") =>
      users.call<string>(TOM, "create_task", {
        p_title: title,
        p_start_at: null,
        p_due_at: due,
        p_status: status,
        p_priority: priority,
      })
    // Made in an order that is not the urgency order.
    await make("U done", at(-3 * day), 3, "done")
    await make("U no date low", null, 1)
    await make("U due in a week", at(7 * day), null)
    await make("U no date high", null, 3)
    await make("U overdue", at(-2 * day), 1)
    await make("U no date", null, null)
    await make("U due tomorrow", at(day), null)
    const page = await users.openAs(TOM, "/tasks")
    const order = () =>
      card(page)
        .locator('[data-row][data-depth="0"] [data-title]')
        .allTextContents()
        .then((all) => all.filter((t) => t.startsWith("U ")))
    await poll(order).toEqual([
      "U overdue",
      "U due tomorrow",
      "U due in a week",
      "U no date high",
      "U no date",
      "U no date low",
      "U done",
    ])
    await row(card(page), "U overdue").locator("[data-overdue]").waitFor()
    expect(await row(card(page), "U done").locator("[data-overdue]").count()).toBe(0)
  })

  it("assigns to the second user, who accepts one task and declines another", async () => {
    const fence = (await taskNamed(TOM, "Paint the fence"))!
    const sand = (await taskNamed(TOM, "Sand the boards"))!
    const tom = await users.openAs(TOM, `/item/${fence.id}`)
    await chipButton(tom, "Assign a user").click()
    const picker = tom.getByRole("dialog").filter({ hasText: "Assign a user" })
    await picker.getByText("Type ≥3 chars to search all users").waitFor()
    await picker.getByRole("textbox").fill("Ada")
    await picker.getByRole("button", { name: "Ada Assignee" }).click()
    await picker.waitFor({ state: "detached" })
    await tom.getByTestId("assignees").getByText("Ada Assignee").waitFor()

    // Pending for Ada: answered from the banner of the task's page.
    expect(await users.call<string[]>(ADA, "my_pending_task_ids")).toEqual([fence.id])
    const ada = await users.openAs(ADA, "/tasks")
    await row(card(ada), "Paint the fence").getByRole("button", { name: "Accept" }).waitFor()
    await row(card(ada), "Paint the fence").click()
    const banner = ada.getByTestId("assignment-banner")
    await banner.getByText("You have been assigned to this task.").waitFor()
    await banner.getByRole("button", { name: "Accept" }).click()
    await banner.waitFor({ state: "detached" })
    expect(await users.call<string>(ADA, "my_task_assignment", { p_task: fence.id })).toBe("accepted")
    await ada.goto(`${users.stack.web.url}/tasks`)
    const adaRow = row(card(ada), "Paint the fence")
    await adaRow.waitFor()
    expect(await adaRow.getByRole("button", { name: "Accept" }).count()).toBe(0)
    await tom.reload()
    await tom.getByTestId("assignees").getByText("editor").waitFor()

    // Declined from the row: the task leaves Ada's list and Tom's assignees.
    await users.call(TOM, "assign_user_to_task", { p_task: sand.id, p_user: users.ids[ADA.email] })
    await ada.reload()
    // It is a subtask of the task she took: open that one unless it shows its subtasks already.
    await row(card(ada), "Paint the fence").waitFor()
    if ((await row(card(ada), "Sand the boards").count()) === 0) {
      await row(card(ada), "Paint the fence").getByRole("button", { name: "task", exact: true }).click()
    }
    await row(card(ada), "Sand the boards").getByRole("button", { name: "Decline" }).click()
    await row(card(ada), "Sand the boards").waitFor({ state: "detached" })
    expect(await users.call<string[]>(ADA, "my_pending_task_ids")).toEqual([])
    expect(await users.call<unknown[]>(TOM, "assignees_of_tasks", { p_task_ids: [sand.id] })).toEqual([])
  })

  it("places a task into a project and detaches it", async () => {
    const house = await users.call<string>(TOM, "create_item", { p_type: "project", p_title: "House", p_body: null })
    const page = await users.openAs(TOM, `/item/${house}`)
    await chipButton(page, "Add task").click()
    const dialog = page.getByTestId("add-to-dialog")
    await row(dialog, "U no date").click()
    await dialog.waitFor({ state: "detached" })
    await poll(async () => (await tasksOf(TOM, house)).map((r) => r.title)).toEqual(["U no date"])

    const placed = row(card(page), "U no date")
    await placed.getByRole("button", { name: "Unlink" }).click()
    const unlink = page.getByTestId("unlink-dialog")
    await unlink.getByText("Unlink “U no date”? The task itself won't be deleted — only the link.").waitFor()
    await unlink.getByRole("button", { name: "Unlink" }).click()
    await unlink.waitFor({ state: "detached" })
    await poll(async () => (await tasksOf(TOM, house)).length).toBe(0)
    expect(await taskNamed(TOM, "U no date")).toBeDefined()
  })
})
