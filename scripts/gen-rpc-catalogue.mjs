#!/usr/bin/env node
// Writes client/data/rpcCatalogue.generated.ts from the migrated database's own
// catalogue: every function of schema public that the role authenticated may
// execute (trigger functions and extensions' functions left out), with its
// parameter names in call order, its return type and, for row results, the
// columns with their TypeScript types.
//
//   node scripts/gen-rpc-catalogue.mjs [--out FILE]         on a throw-away database of its own
//   node scripts/gen-rpc-catalogue.mjs --env [--out FILE]   on the database named by PGHOST, PGUSER, PGDATABASE
import { spawnSync } from "node:child_process"
import { existsSync, writeFileSync } from "node:fs"
import { dirname, join, relative } from "node:path"
import { fileURLToPath } from "node:url"

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..")
const SCRIPT = relative(ROOT, fileURLToPath(import.meta.url))
const DEFAULT_OUT = join(ROOT, "client", "data", "rpcCatalogue.generated.ts")

const QUERY = `
with fn as (
  select p.oid, p.proname, p.pronargdefaults, p.proretset, p.prorettype,
         coalesce(p.proallargtypes, p.proargtypes::oid[]) as types,
         p.proargnames as names,
         coalesce(p.proargmodes::text[], array_fill('i'::text, array[p.pronargs::int])) as modes
    from pg_proc p
    join pg_namespace n on n.oid = p.pronamespace
   where n.nspname = 'public' and p.prokind = 'f'
     and p.prorettype <> 'trigger'::regtype
     and has_function_privilege('authenticated', p.oid, 'EXECUTE')
     and not exists (select 1 from pg_depend d
                      where d.classid = 'pg_proc'::regclass and d.objid = p.oid and d.deptype = 'e')
)
select coalesce(json_agg(json_build_object(
         'name', f.proname,
         'defaults', f.pronargdefaults,
         'retset', f.proretset,
         'rettype', format_type(f.prorettype, null),
         'composite', t.typtype = 'c',
         'args', coalesce((
            select json_agg(json_build_object('name', a.name, 'mode', a.mode, 'type', format_type(a.typ, null))
                            order by a.ord)
              from unnest(f.types, f.names, f.modes) with ordinality a(typ, name, mode, ord)), '[]'::json),
         'typecols', case when t.typtype = 'c' then (
            select json_agg(json_build_object('name', c.attname, 'type', format_type(c.atttypid, c.atttypmod))
                            order by c.attnum)
              from pg_attribute c
             where c.attrelid = t.typrelid and c.attnum > 0 and not c.attisdropped) end
       ) order by f.proname, f.oid), '[]'::json)
  from fn f join pg_type t on t.oid = f.prorettype
`

const STRING_TYPES = /^(uuid|text|character( varying)?|"char"|name|citext|date|time.*|interval|bytea|inet)$/
const NUMBER_TYPES = new Set(["smallint", "integer", "bigint", "real", "double precision", "numeric"])

/** The TypeScript type of a value of the given database type, as it arrives in JSON. */
export function tsType(pgType) {
  if (pgType.endsWith("[]")) {
    const inner = tsType(pgType.slice(0, -2))
    return /^[\w.]+$/.test(inner) ? `${inner}[]` : `(${inner})[]`
  }
  const base = pgType.replace(/\(.*\)$/, "")
  if (STRING_TYPES.test(base)) return "string"
  if (NUMBER_TYPES.has(base)) return "number"
  if (base === "boolean") return "boolean"
  if (base === "json" || base === "jsonb") return "Json"
  if (base === "void") return "undefined"
  return "unknown"
}

/** One procedure's entry: parameters, the declared return and the row columns. */
export function describe(fn) {
  const inputs = fn.args.filter((a) => a.mode === "i" || a.mode === "b" || a.mode === "v")
  const outputs = fn.args.filter((a) => a.mode === "o" || a.mode === "b" || a.mode === "t")
  const unnamed = inputs.find((a) => !a.name)
  if (unnamed) throw new Error(`${fn.name}: a parameter has no name, so it cannot be called by name`)
  const firstDefault = inputs.length - fn.defaults
  const params = inputs.map((a, i) => (i >= firstDefault ? `${a.name}?` : a.name))
  let returns
  let columns = null
  if (fn.args.some((a) => a.mode === "t")) {
    returns = "table"
    columns = outputs
  } else if (outputs.length > 0) {
    returns = fn.retset ? "setof record" : "record"
    columns = outputs
  } else if (fn.composite) {
    returns = `${fn.retset ? "setof " : ""}${fn.rettype}`
    columns = fn.typecols ?? []
  } else {
    returns = `${fn.retset ? "setof " : ""}${fn.rettype}`
  }
  const cols = columns && columns.map((c) => ({ name: c.name, pgType: c.type, ts: tsType(c.type) }))
  const field = (c) => `    ${c.name}: ${c.ts === "unknown" ? c.ts : `${c.ts} | null`}`
  const rowType = cols && ["{", ...cols.map(field), "  }"].join("\n")
  let result
  if (rowType) result = returns === "record" || (!fn.retset && fn.composite) ? rowType : `${rowType}[]`
  else result = fn.retset ? `${tsType(fn.rettype)}[]` : tsType(fn.rettype)
  return { name: fn.name, params, returns, columns: cols, result }
}

const quote = (s) => JSON.stringify(s)

/** The generated module's text; sorted by name so that the output is stable. */
export function render(fns) {
  const seen = new Set()
  for (const fn of fns) {
    if (seen.has(fn.name)) throw new Error(`${fn.name} is overloaded; the client calls procedures by name only`)
    seen.add(fn.name)
  }
  const procs = fns.map(describe).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
  const lines = [
    `// Generated by ${SCRIPT} from the migrated database; do not edit.`,
    `// Refresh it after a migration: node ${SCRIPT}`,
    "",
    "export type Json = string | number | boolean | null | Json[] | { [key: string]: Json }",
    "",
    "/**",
    " * Every procedure the database lets a signed-in user call: its parameters in",
    ' * call order (a trailing "?" marks one with a default), its return type as',
    " * declared, and the columns of row results with their database types.",
    " */",
    "export const GENERATED_PROCEDURES = {",
  ]
  for (const p of procs) {
    lines.push(`  ${p.name}: {`)
    lines.push(`    params: [${p.params.map(quote).join(", ")}],`)
    lines.push(`    returns: ${quote(p.returns)},`)
    if (p.columns) {
      lines.push("    columns: {")
      for (const c of p.columns) lines.push(`      ${c.name}: ${quote(c.pgType)},`)
      lines.push("    },")
    }
    lines.push("  },")
  }
  lines.push("} as const", "")
  lines.push("/** The answer of each procedure as it arrives in JSON. */")
  lines.push("export interface GeneratedResults {")
  for (const p of procs) lines.push(`  ${p.name}: ${p.result}`)
  lines.push("}", "")
  return lines.join("\n")
}

function readCatalogue() {
  const res = spawnSync("psql", ["-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1", "-c", QUERY], {
    encoding: "utf8",
    maxBuffer: 64 * 1024 * 1024,
  })
  if (res.error) throw res.error
  if (res.status !== 0) throw new Error(`psql failed: ${res.stderr.trim()}`)
  return JSON.parse(res.stdout)
}

// Formats like the rest of the client when the formatter is installed, so that
// a format check over the tree leaves the file alone.
// The settings are those of the committed file's place, wherever this copy goes.
async function formatted(text) {
  const prettierPath = join(ROOT, "node_modules", "prettier", "index.mjs")
  if (!existsSync(prettierPath)) return text
  const prettier = await import(prettierPath)
  const options = (await prettier.resolveConfig(DEFAULT_OUT)) ?? {}
  return await prettier.format(text, { ...options, filepath: DEFAULT_OUT })
}

async function main(argv) {
  let out = DEFAULT_OUT
  let useEnv = false
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--env") useEnv = true
    else if (argv[i] === "--out" && argv[i + 1]) out = argv[++i]
    else throw new Error("usage: node scripts/gen-rpc-catalogue.mjs [--env] [--out FILE]")
  }
  if (!useEnv) {
    const args = [process.execPath, fileURLToPath(import.meta.url), "--env", "--out", out]
    const res = spawnSync(join(ROOT, "scripts", "with-db.sh"), args, { stdio: "inherit" })
    process.exit(res.status ?? 1)
  }
  writeFileSync(out, await formatted(render(readCatalogue())))
  console.log(`    wrote ${out}`)
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).catch((e) => {
    console.error(`error: ${e.message}`)
    process.exit(1)
  })
}
