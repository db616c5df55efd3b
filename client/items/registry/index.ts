// The item-type registry, filled: consumers import from here.
import "./allTypes"

export * from "./itemType"
export * from "./plans"
export * from "./registry"
export * from "./sectionQueries"
export { SectionReadsAhead, useReadsAheadSince } from "./readsAhead"
export { TypeIcon } from "./TypeIcon"
export { NameCreateDialog } from "./rows"
