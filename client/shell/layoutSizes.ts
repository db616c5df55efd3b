// Sizes the layout and the pages share.

/** Height of the application bar: 56 px, 64 px from the "sm" width on. */
export const BAR_HEIGHT = { xs: 56, sm: 64 } as const
export const SAFE_TOP = "env(safe-area-inset-top, 0px)"
export const SAFE_BOTTOM = "env(safe-area-inset-bottom, 0px)"
export const DRAWER_WIDE = 168
export const DRAWER_NARROW = 48
export const BOTTOM_BAR_HEIGHT = 56

/** Phones: narrow and touch-driven. Everything else gets the drawer. */
export const PHONE_QUERY = "(max-width: 599.95px) and (pointer: coarse)"
