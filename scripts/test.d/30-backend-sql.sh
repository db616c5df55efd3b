#!/usr/bin/env bash
# Database tests: a throw-away PostgreSQL cluster gets the local bootstrap
# (twice, it must be idempotent) and every migration (once each); the
# committed procedure catalogue and schema dump must match what that database
# gives; then pg_prove runs the pgTAP suites of backend/tests/sql (all of
# them, or the ones named: scripts/test.d/30-backend-sql.sh items.sql).
. "$(dirname "$0")/../lib.sh"
. "$ROOT/scripts/db-cluster.sh"

command -v pg_prove >/dev/null || die "pg_prove not found (Debian package postgresql-15-pgtap)"

step "Creating a temporary PostgreSQL cluster"
db_cluster_start
note "in $DB_TMP"

step "Applying the bootstrap twice"
db_apply_bootstrap 2

step "Applying migrations"
db_apply_migrations

step "Comparing the generated files with the migrated database"
# Before pgTAP and the helpers go in, so that only the migrations' own objects
# are seen. A stale file fails the suite at the end, after the pgTAP results.
stale=()
gen="$DB_TMP/generated"
mkdir -p "$gen"
node "$ROOT/scripts/gen-rpc-catalogue.mjs" --env --out "$gen/rpcCatalogue.generated.ts" >/dev/null
"$ROOT/scripts/dump-schema.sh" --env --out "$gen/schema.sql" >/dev/null
check_fresh() {  # committed file, fresh file, refresh command
  if ! diff -u "$1" "$2" >"$gen/diff.txt"; then
    head -n 40 "$gen/diff.txt"
    stale+=("${1#"$ROOT"/} is out of date: run $3 to refresh it")
  else
    note "${1#"$ROOT"/} is up to date"
  fi
}
check_fresh "$ROOT/client/data/rpcCatalogue.generated.ts" "$gen/rpcCatalogue.generated.ts" "node scripts/gen-rpc-catalogue.mjs"
check_fresh "$ROOT/backend/schema.sql" "$gen/schema.sql" "scripts/dump-schema.sh"

step "Installing pgTAP and the test helpers"
# pgTAP goes where hosted projects keep extensions; the helpers (test users,
# request impersonation) live in their own schema, never in a migration.
(cd "$DB_TMP" && as_pg env PGHOST="$PGHOST" psql -X -q -v ON_ERROR_STOP=1 -U "$DB_USER" -d postgres \
  -c 'create extension if not exists pgtap with schema extensions' >/dev/null)
psql_file "$ROOT/backend/tests/sql/helpers.psql" >/dev/null

step "Running pgTAP suites"
cp -r "$ROOT/backend/tests/sql" "$DB_TMP/tests"
if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$DB_TMP/tests"; fi
(cd "$DB_TMP/tests" && as_pg env PGHOST="$PGHOST" PGOPTIONS="$PGOPTIONS" pg_prove --timer -U "$DB_USER" -d postgres --ext .sql -r "${@:-.}")

if [ ${#stale[@]} -gt 0 ]; then
  printf 'error: %s\n' "${stale[@]}" >&2
  exit 1
fi
