import { PENDING_PROCEDURES } from "./pendingProcedures"
import { GENERATED_PROCEDURES } from "./rpcCatalogue.generated"

type Generated = typeof GENERATED_PROCEDURES

// Every remote procedure the client calls, with its parameters in the order
// they are sent. A trailing "?" marks a parameter with a default in the
// database, which calls may leave out; every other parameter is always sent,
// as null when the caller has no value. What the database has comes from the
// generated catalogue; what later migrations will add is kept by hand in
// pendingProcedures.ts.
type ReadyProcedures = { readonly [N in keyof Generated]: Generated[N]["params"] }

const READY_PROCEDURES = Object.fromEntries(
  Object.entries(GENERATED_PROCEDURES).map(([name, spec]) => [name, spec.params]),
) as ReadyProcedures satisfies Record<string, readonly `p_${string}`[]>

/** What the database has, then what later migrations will add. */
export const RPC_CATALOGUE = { ...READY_PROCEDURES, ...PENDING_PROCEDURES }

type Catalogue = typeof RPC_CATALOGUE

/** Name of a remote procedure the client may call. */
export type RpcName = keyof Catalogue

type ParamSpec<N extends RpcName> = Catalogue[N][number]
type RequiredParam<S> = S extends `${string}?` ? never : S
type OptionalParam<S> = S extends `${infer P}?` ? P : never

/**
 * Parameters of one procedure: every always-sent parameter must be named
 * (null when there is no value), the "?" ones may be left out.
 */
export type RpcParams<N extends RpcName> = { [K in RequiredParam<ParamSpec<N>>]: unknown } & {
  [K in OptionalParam<ParamSpec<N>>]?: unknown
}

/** Argument list of a call: the parameter object may be omitted when nothing is required. */
export type RpcArgs<N extends RpcName> = [RequiredParam<ParamSpec<N>>] extends [never]
  ? [params?: RpcParams<N>]
  : [params: RpcParams<N>]

export const RPC_NAMES = Object.keys(RPC_CATALOGUE) as RpcName[]

export function isRpcName(name: string): name is RpcName {
  return Object.prototype.hasOwnProperty.call(RPC_CATALOGUE, name)
}
