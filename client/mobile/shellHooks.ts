// The mobile app's adaptations that live as long as the application layout:
// status bar, back key, files shared into the app and the on-screen keyboard.
// None is built yet, and outside the mobile app they install nothing anyway.

export function useMobileShellHooks(): void {
  // intentionally empty
}
