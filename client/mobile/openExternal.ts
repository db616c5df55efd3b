/** Opens an outside address away from the application's own window. */
export function openExternal(url: string): void {
  try {
    window.open(url, "_blank", "noopener,noreferrer")
  } catch {
    // A blocked pop-up leaves the user where they are.
  }
}
