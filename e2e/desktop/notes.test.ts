// A picture pasted into a note in the real desktop window: the WebKit web view
// hands the pasted file to the editor, which uploads it to the local backend
// and shows it inline.
import { existsSync } from "node:fs"
import { afterAll, beforeAll, describe, expect, test } from "vitest"
import { nodeClient, startGateway, type Gateway } from "../browser/sessionStack"
import { HOST_BINARY, waitFor } from "./harness"
import { approvedUser, builtFor, openDesktopWindow, type DesktopWindow } from "./signedInWindow"

const PIA = { email: "pia.notes@e2e.test", name: "Pia Desktop", password: "Pia-pass-1" }
// A grey 2×2 PNG.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAADklEQVR4nGOoBwMGCAUAKboF9Rf06ToAAAAASUVORK5CYII="

describe("desktop note", () => {
  let gateway: Gateway | undefined
  let win: DesktopWindow | undefined
  let noteId = ""

  const clickButton = (label: string) =>
    win!.session.execute<boolean>(
      `const b = document.querySelector('[data-testid=note-editor] button[aria-label="' + arguments[0] + '"]');
       const ready = !!b && !b.disabled;
       if (ready) b.click();
       return ready;`,
      [label],
    )

  beforeAll(async () => {
    if (!existsSync(HOST_BINARY)) throw new Error(`${HOST_BINARY} is missing: run scripts/build.sh first`)
    const { port, key } = builtFor()
    gateway = await startGateway({ port, key, origins: ["kelvoria://app"], siteUrl: "kelvoria://app" })
    const { client: pia } = await approvedUser(gateway, PIA)
    const made = await pia.rpc("create_item", { p_type: "note", p_title: "Desk", p_body: "<p>start</p>" })
    if (made.error) throw made.error
    noteId = made.data as string

    win = await openDesktopWindow("notes")
  })

  afterAll(async () => {
    await win?.close()
    await gateway?.stop()
  })

  test("a pasted picture is uploaded and shown inline", async () => {
    const { session, visible } = win!
    await win!.signIn(PIA)
    await win!.openItem(noteId)
    await waitFor("the note", visible("[data-testid=note-body] .ProseMirror p"), Boolean)
    await waitFor("edit", () => clickButton("Edit"), Boolean)
    await waitFor(
      "the text editable",
      () =>
        session.execute<string | null>(
          "return document.querySelector('[data-testid=note-body] .ProseMirror').getAttribute('contenteditable')",
        ),
      (v) => v === "true",
    )
    await session.execute(
      `const bin = atob(arguments[0]);
       const bytes = new Uint8Array(bin.length);
       for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
       const transfer = new DataTransfer();
       transfer.items.add(new File([bytes], "pasted.png", { type: "image/png" }));
       const pm = document.querySelector('[data-testid=note-body] .ProseMirror');
       pm.focus();
       pm.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));`,
      [PNG],
    )
    await waitFor("the picture resolved", visible("[data-testid=note-body] .note-image[data-ready=true]"), Boolean)
    await session.execute(`document.querySelector('[data-testid=note-body] .note-image-toggle').click()`)
    await waitFor(
      "the picture drawn",
      () =>
        session.execute<number>(
          "const i = document.querySelector('[data-testid=note-body] .note-image img'); return i && i.complete ? i.naturalWidth : 0",
        ),
      (w) => w === 2,
    )
    await waitFor("done", () => clickButton("Done"), Boolean)
    const pia = nodeClient(gateway!)
    await pia.auth.signInWithPassword({ email: PIA.email, password: PIA.password })
    const body = await waitFor(
      "the saved body",
      async () => ((await pia.rpc("get_item", { p_id: noteId })).data as { body: string }[])[0]?.body ?? "",
      (b) => b.includes("data-file="),
    )
    expect(body).toMatch(/<img src="" data-file="[0-9a-f-]{36}" data-variant="[0-9a-f-]{36}">/)
  })
})
