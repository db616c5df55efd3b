import { describe, expect, it } from "vitest"
import { createBackKeyHandler, type BackOutcome } from "./backKey"

interface World {
  dialog?: boolean
  unsaved?: boolean
}

function harness(world: World) {
  const calls: string[] = []
  let now = 10_000
  let pendingProceed: (() => void) | null = null
  const press = createBackKeyHandler({
    blurFocused: () => calls.push("blur"),
    dialogOpen: () => world.dialog === true,
    promptIfUnsaved: (proceed) => {
      if (!world.unsaved) return false
      calls.push("ask")
      pendingProceed = proceed
      return true
    },
    goBack: () => calls.push("back"),
    exitApp: () => calls.push("exit"),
    showExitHint: () => calls.push("hint"),
    now: () => now,
  })
  return {
    calls,
    press,
    wait: (ms: number) => (now += ms),
    leave: () => pendingProceed?.(),
  }
}

describe("back key", () => {
  const single: [string, World, boolean, BackOutcome, string[]][] = [
    [
      "a dialog closes first, even over unsaved changes",
      { dialog: true, unsaved: true },
      true,
      "closedDialog",
      ["blur", "back"],
    ],
    ["unsaved changes are asked about before going back", { unsaved: true }, true, "asked", ["blur", "ask"]],
    ["unsaved changes are asked about at the root too", { unsaved: true }, false, "asked", ["blur", "ask"]],
    ["a page with history goes back", {}, true, "wentBack", ["blur", "back"]],
    ["the first press at the root only hints", {}, false, "hinted", ["blur", "hint"]],
  ]
  it.each(single)("%s", (_name, world, canGoBack, outcome, calls) => {
    const h = harness(world)
    expect(h.press(canGoBack)).toBe(outcome)
    expect(h.calls).toEqual(calls)
  })

  it.each([
    [true, "back"],
    [false, "exit"],
  ])("leaving from the question (history: %s) does %s, with no hint", (canGoBack, then) => {
    const h = harness({ unsaved: true })
    h.press(canGoBack)
    h.leave()
    expect(h.calls).toEqual(["blur", "ask", then])
  })

  const twice: [number, BackOutcome][] = [
    [0, "exited"],
    [1999, "exited"],
    [2000, "hinted"],
    [5000, "hinted"],
  ]
  it.each(twice)("a second press %i ms after the first: %s", (gap, outcome) => {
    const h = harness({})
    expect(h.press(false)).toBe("hinted")
    h.wait(gap)
    expect(h.press(false)).toBe(outcome)
  })

  it("a press that went back in between does not count towards exiting", () => {
    const h = harness({})
    h.press(false)
    h.wait(500)
    h.press(true)
    h.wait(500)
    expect(h.press(false)).toBe("exited")
    // after exiting the count starts again
    expect(h.press(false)).toBe("hinted")
  })
})
