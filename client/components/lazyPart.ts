// A component fetched on first use whose chunk can also be fetched ahead of
// it, so a page's parts load beside the page instead of after it draws.
import { lazy, type ComponentType, type LazyExoticComponent } from "react"

// The same bound as the library's own lazy: any props.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyComponent = ComponentType<any>

export type LazyPart<T extends AnyComponent> = LazyExoticComponent<T> & {
  /** Starts fetching the chunk (once); drawing the part later takes the same answer. */
  load: () => Promise<unknown>
}

export function lazyPart<T extends AnyComponent>(factory: () => Promise<{ default: T }>): LazyPart<T> {
  let loading: Promise<{ default: T }> | null = null
  const load = () =>
    (loading ??= factory().catch((e: unknown) => {
      // A fetch ahead that failed must not keep the part from trying again when drawn.
      loading = null
      throw e
    }))
  return Object.assign(lazy(load), { load })
}
