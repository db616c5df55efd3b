#!/usr/bin/env bash
# Database tests: a throw-away PostgreSQL cluster gets the local bootstrap
# (twice, it must be idempotent) and every migration (once each), then pg_prove
# runs the pgTAP suites of backend/tests/sql.
. "$(dirname "$0")/../lib.sh"

PGBIN=/usr/lib/postgresql/15/bin
[ -x "$PGBIN/initdb" ] || die "PostgreSQL 15 server binaries not found in $PGBIN"
command -v pg_prove >/dev/null || die "pg_prove not found (Debian package postgresql-15-pgtap)"

TMP="$(mktemp -d /tmp/kelvoria-sqltest.XXXXXX)"
DATA="$TMP/data"
SOCK="$TMP/sock"
mkdir -p "$SOCK"

# The server refuses to run as root: run it as the unprivileged postgres user.
if [ "$(id -u)" -eq 0 ]; then
  chown -R postgres: "$TMP"
  chmod 0755 "$TMP"
  as_pg() { runuser -u postgres -- "$@"; }
  DBUSER=postgres
else
  as_pg() { "$@"; }
  DBUSER="$(id -un)"
fi

cleanup() {
  if [ -f "$DATA/postmaster.pid" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$DATA" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$TMP"
}
trap cleanup EXIT
cd "$TMP"  # the server user may not be able to enter the caller's directory

step "Creating a temporary PostgreSQL cluster in $TMP"
as_pg "$PGBIN/initdb" -D "$DATA" -U "$DBUSER" -A trust -E UTF8 --locale=C.UTF-8 >"$TMP/initdb.log" 2>&1 \
  || { cat "$TMP/initdb.log"; die "initdb failed"; }
# Unix socket inside the temporary directory only; no TCP port at all.
as_pg "$PGBIN/pg_ctl" -D "$DATA" -w -l "$TMP/server.log" \
  -o "-c listen_addresses='' -c wal_level=logical -c unix_socket_directories='$SOCK' -c fsync=off -c synchronous_commit=off" start >/dev/null \
  || { cat "$TMP/server.log"; die "the test cluster did not start"; }

export PGHOST="$SOCK" PGUSER="$DBUSER" PGDATABASE=postgres
export PGOPTIONS="-c client_min_messages=warning"
# Files go in on stdin: the server user need not be able to read the checkout.
psql_file() { as_pg env PGHOST="$SOCK" psql -X -q -v ON_ERROR_STOP=1 -U "$DBUSER" -d postgres "${@:2}" <"$1"; }

step "Applying the bootstrap twice"
for pass in 1 2; do
  for f in "$ROOT"/backend/bootstrap/*.sql; do
    note "bootstrap pass $pass: $(basename "$f")"
    psql_file "$f" >/dev/null
  done
done

step "Applying migrations"
for f in "$ROOT"/backend/migrations/*.sql; do
  note "$(basename "$f")"
  # Each migration in its own transaction, as the gateway applies them.
  psql_file "$f" --single-transaction >/dev/null
done

step "Installing pgTAP and the test helpers"
# pgTAP goes where hosted projects keep extensions; the helpers (test users,
# request impersonation) live in their own schema, never in a migration.
as_pg env PGHOST="$SOCK" psql -X -q -v ON_ERROR_STOP=1 -U "$DBUSER" -d postgres \
  -c 'create extension if not exists pgtap with schema extensions' >/dev/null
psql_file "$ROOT/backend/tests/sql/helpers.psql" >/dev/null

step "Running pgTAP suites"
cp -r "$ROOT/backend/tests/sql" "$TMP/tests"
if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$TMP/tests"; fi
(cd "$TMP/tests" && as_pg env PGHOST="$SOCK" pg_prove -U "$DBUSER" -d postgres --ext .sql -r .)
