import { describe, expect, it } from "vitest"
import { passwordProblems } from "./passwordRules"

describe("passwordProblems", () => {
  const cases: Array<[string, string, string[]]> = [
    ["8 lower-case letters and digits: kinds only", "abcd1234", ["profile.pwTypes"]],
    ["one capital makes it acceptable", "Abcd1234", []],
    ["Cyrillic lower and digits: kinds only", "пароль12", ["profile.pwTypes"]],
    ["Cyrillic capital counts like a Latin one", "Пароль12", []],
    ["ё is lower-case, Ё upper-case", "ёЁ123456", []],
    ["ё alone with digits is one kind plus digits", "ёёёё1234", ["profile.pwTypes"]],
    ["a space counts as a symbol", "abcd 123", []],
    ["punctuation counts as a symbol", "abcdefg!1", []],
    ["7 characters with all four kinds: length only", "aB3!xyz", ["profile.pwMin8"]],
    ["5 lower-case letters: both, length first", "abcde", ["profile.pwMin8", "profile.pwTypes"]],
    ["empty: both", "", ["profile.pwMin8", "profile.pwTypes"]],
    ["8 lower-case Latin letters: kinds only", "abcdefgh", ["profile.pwTypes"]],
    ["Greek letters are no kind and no symbol", "αβγδεζ12", ["profile.pwTypes"]],
    ["Greek capitals are not upper-case", "ΑΒΓΔabc1", ["profile.pwTypes"]],
    ["CJK letters are no kind", "漢字漢字abc1", ["profile.pwTypes"]],
    ["Greek letters plus a symbol still lack a third kind", "αβγδ12!!", ["profile.pwTypes"]],
    ["upper, digit and symbol without lower is enough", "ABCD12#$", []],
    ["an emoji is one character and a symbol", "abcD123😀", []],
    ["seven code points with a surrogate pair are too short", "abC12😀x", ["profile.pwMin8"]],
  ]
  it.each(cases)("%s", (_name, password, expected) => {
    expect(passwordProblems(password)).toEqual(expected)
  })
})
