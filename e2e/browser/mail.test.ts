// Mail capture end to end: a sender address confirmed through the link the
// backend mails, a DKIM-signed message sent to the local intake over SMTP,
// the mail in the section, on its page with its attachment, and filed into a
// project. DNS answers come from a zone file, so nothing leaves the machine.
import { createHash, generateKeyPairSync, sign, type KeyObject } from "node:crypto"
import { mkdtempSync, rmSync, writeFileSync } from "node:fs"
import { connect } from "node:net"
import { tmpdir } from "node:os"
import path from "node:path"
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest"
import { freePort } from "./sessionStack"
import { startWithUsers, type SignedInUsers } from "./signedInUsers"
import type { Account } from "../sections/stack"

const MAY: Account = { email: "may.mail@e2e.test", name: "May Mail", password: "May-pass-1" }
const SENDER = "may@example.org"
const CAPTURE = "capture@kelvoria.local"

vi.setConfig({ testTimeout: 240_000 })
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 30_000, interval: 200 })

let users: SignedInUsers
let intakePort = 0
let zoneDir = ""
let shownAfterMs = -1
const { privateKey, publicKey } = generateKeyPairSync("rsa", { modulusLength: 2048 })

beforeAll(async () => {
  zoneDir = mkdtempSync(path.join(tmpdir(), "kelvoria-e2e-mail-"))
  const zone = path.join(zoneDir, "zone.json")
  const p = publicKey.export({ type: "spki", format: "der" }).toString("base64")
  writeFileSync(
    zone,
    JSON.stringify({
      "example.org": { TXT: ["v=spf1 ip4:127.0.0.1 -all"] },
      "sel._domainkey.example.org": { TXT: [`v=DKIM1; k=rsa; p=${p}`] },
    }),
  )
  intakePort = await freePort()
  // The gateway of the shared stack reads these from its environment.
  process.env.KELVORIA_INTAKE_PORT = String(intakePort)
  process.env.KELVORIA_MAIL_DNS_ZONE = zone
  users = await startWithUsers("e2e-mail-dist", [MAY])
}, 600_000)

afterAll(async () => {
  if (shownAfterMs >= 0)
    console.info(`mail capture: the open section showed the new mail ${shownAfterMs} ms after sending`)
  await users?.close()
  if (zoneDir) rmSync(zoneDir, { recursive: true, force: true })
})

// --- DKIM signing (relaxed/relaxed, rsa-sha256) ------------------------------------------------

function relaxedBody(body: string): string {
  const lines = body.split("\r\n").map((l) => l.replace(/[ \t]+/g, " ").replace(/ +$/, ""))
  while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop()
  return lines.length === 0 ? "" : lines.join("\r\n") + "\r\n"
}

function relaxedHeader(line: string): string {
  const colon = line.indexOf(":")
  const name = line.slice(0, colon).trim().toLowerCase()
  const value = line
    .slice(colon + 1)
    .replace(/\r\n/g, "")
    .replace(/[ \t]+/g, " ")
    .trim()
  return `${name}:${value}`
}

function dkimSigned(headers: string[], body: string, key: KeyObject): string {
  const bh = createHash("sha256").update(relaxedBody(body)).digest("base64")
  const names = headers.map((h) => h.slice(0, h.indexOf(":")).toLowerCase())
  const unsigned = `DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.org; s=sel; h=${names.join(":")}; bh=${bh}; b=`
  const data = headers.map((h) => relaxedHeader(h) + "\r\n").join("") + relaxedHeader(unsigned)
  const b = sign("sha256", Buffer.from(data), key).toString("base64")
  return [unsigned + b, ...headers].join("\r\n") + "\r\n\r\n" + body
}

// --- A small SMTP client ---------------------------------------------------------------------------

/** Runs one conversation and answers the code of every reply, the greeting first. */
function smtp(port: number, commands: string[]): Promise<string[]> {
  return new Promise((resolve, reject) => {
    const socket = connect(port, "127.0.0.1")
    const codes: string[] = []
    let buffer = ""
    let next = 0
    socket.setEncoding("utf8")
    socket.on("error", reject)
    socket.on("data", (chunk: string) => {
      buffer += chunk
      let end: number
      while ((end = buffer.indexOf("\r\n")) >= 0) {
        const line = buffer.slice(0, end)
        buffer = buffer.slice(end + 2)
        if (line[3] === "-") continue // more lines of the same reply
        codes.push(line.slice(0, 3))
        if (next < commands.length) socket.write(commands[next++] + "\r\n")
        else socket.end()
      }
    })
    socket.on("close", () => resolve(codes))
  })
}

/** The intake's own lines of the gateway log: why a message was refused. */
const intakeLog = () =>
  users.stack.gateway
    .log()
    .split("\n")
    .filter((l) => l.includes("mail intake"))
    .join("\n")

function sendMail(message: string): Promise<string[]> {
  const stuffed = message.replace(/\r\n\./g, "\r\n..")
  return smtp(intakePort, [
    "EHLO mx.example.org",
    `MAIL FROM:<${SENDER}>`,
    `RCPT TO:<${CAPTURE}>`,
    "DATA",
    stuffed + "\r\n.",
    "QUIT",
  ])
}

const attachment = Buffer.from("Budget line one\nBudget line two\n").toString("base64")
const message = (subject: string, id: string) =>
  dkimSigned(
    [
      `From: May Example <${SENDER}>`,
      `To: ${CAPTURE}`,
      "Cc: Finance <finance@example.org>",
      `Subject: ${subject}`,
      "Date: Tue, 15 Dec 2026 10:00:00 +0000",
      `Message-ID: <${id}@example.org>`,
      "MIME-Version: 1.0",
      'Content-Type: multipart/mixed; boundary="b1"',
    ],
    [
      "--b1",
      "Content-Type: text/html; charset=utf-8",
      "",
      '<p>Numbers attached.</p><script>document.title="owned"</script><img src="https://tracker.example/p.gif">',
      "--b1",
      'Content-Type: text/plain; name="budget.txt"',
      'Content-Disposition: attachment; filename="budget.txt"',
      "Content-Transfer-Encoding: base64",
      "",
      attachment,
      "--b1--",
      "",
    ].join("\r\n"),
    privateKey,
  )

describe("mail capture", () => {
  it("confirms the sender, captures signed mail only, shows it with its attachment and files it into a project", async () => {
    const gw = users.stack.gateway
    await users.call(MAY, "add_inbound_address", { p_email: SENDER })

    // Unconfirmed, the address is refused like any stranger.
    expect(await sendMail(message("Too early", "early"))).toEqual(["220", "250", "250", "250", "354", "550", "221"])

    // The confirmation mail lands in the local outbox; its link shows a
    // button, and only the POST it sends confirms.
    let link = ""
    await poll(async () => {
      const mails = (await (await fetch(`${gw.url}/_local/outbox`)).json()) as { to: string; links: string[] }[]
      link = mails.find((m) => m.to === SENDER)?.links[0] ?? ""
      return link
    }).not.toBe("")
    const form = await fetch(link)
    expect(await form.text()).toContain(SENDER)
    const token = new URL(link).searchParams.get("token")!
    const confirmed = await fetch(`${gw.url}/mail/v1/confirm`, {
      method: "POST",
      headers: { "content-type": "application/x-www-form-urlencoded" },
      body: `token=${encodeURIComponent(token)}`,
    })
    expect(confirmed.status).toBe(200)

    // The section is open when the mail arrives, and shows it without a
    // reload: the page keeps a mark that a reload would wipe.
    const page = await users.openAs(MAY, "/mail")
    await page.locator('[data-empty-chip="mail"]').waitFor()
    await page.evaluate(() => Object.assign(window, { stillThisPage: true }))
    const tampered = message("Tampered", "tampered").replace("Numbers attached.", "Numbers changed.")
    expect(await sendMail(tampered)).toEqual(["220", "250", "250", "250", "354", "550", "221"])
    const sentAt = Date.now()
    expect(await sendMail(message("Q4 numbers", "q4")), intakeLog()).toEqual([
      "220",
      "250",
      "250",
      "250",
      "354",
      "250",
      "221",
    ])
    await page.locator('[data-section="mail"]').getByText("Q4 numbers").first().waitFor()
    shownAfterMs = Date.now() - sentAt
    expect(await page.evaluate(() => "stillThisPage" in window)).toBe(true)
    expect(await page.getByText("Tampered").count()).toBe(0)

    // Its page: the envelope, the body without its script or remote image,
    // and the attachment.
    await page.getByText("Q4 numbers").first().click()
    const view = page.getByTestId("mail-view")
    await view.waitFor()
    await poll(() => view.getByTestId("mail-envelope").innerText()).toContain("May Example <may@example.org>")
    expect(await view.getByTestId("mail-envelope").innerText()).toContain("finance@example.org")
    const body = page.frameLocator('[data-testid="mail-body"]')
    await body.getByText("Numbers attached.").waitFor()
    expect(await body.locator("script, img[src]").count()).toBe(0)
    await page.getByText("Show images").waitFor()
    await page.getByText("budget.txt").first().waitFor()
    expect(await page.title()).not.toBe("owned")

    // Filed into a project from the project's mail panel, it shows there.
    const project = await users.call<string>(MAY, "create_item", {
      p_type: "project",
      p_title: "Budget 2027",
      p_body: null,
    })
    const projectPage = await users.openAs(MAY, `/item/${project}`)
    await projectPage.locator('[aria-label="Add email"]:visible').first().click()
    const dialog = projectPage.getByTestId("add-to-dialog")
    await poll(() => dialog.locator("h2").first().textContent()).toBe("Add email to Budget 2027")
    await dialog.locator("[data-row]").filter({ hasText: "Q4 numbers" }).first().click()
    await dialog.waitFor({ state: "detached" })
    const filed = projectPage.locator('[data-section="mail"] [data-row]').filter({ hasText: "Q4 numbers" })
    await poll(() => filed.first().locator("[data-relations]").getAttribute("data-relations")).toBe("belongs_to")
  })
})
