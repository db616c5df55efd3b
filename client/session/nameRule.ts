// Display name chosen at sign-up: 5 to 40 characters once trimmed.
export const NAME_MIN = 5
export const NAME_MAX = 40

export function displayNameValid(name: string): boolean {
  const length = [...name.trim()].length
  return length >= NAME_MIN && length <= NAME_MAX
}
