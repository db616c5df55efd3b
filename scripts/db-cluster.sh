# A throw-away PostgreSQL 15 cluster with the local bootstrap and every
# migration; sourced after lib.sh by the database tests and the schema tools.
#
#   db_cluster_start          create and start it; exports PGHOST, PGUSER,
#                             PGDATABASE; it is stopped and removed on exit
#   db_apply_bootstrap [n]    the bootstrap files, n passes (default 1)
#   db_apply_migrations       every migration once, each in its own transaction
#   psql_file <file> [args]   runs one SQL file against the cluster
#   as_pg <cmd...>            runs a command as the server's user

DB_PGBIN=/usr/lib/postgresql/15/bin

db_cluster_start() {
  [ -x "$DB_PGBIN/initdb" ] || die "PostgreSQL 15 server binaries not found in $DB_PGBIN"
  DB_TMP="$(mktemp -d /tmp/kelvoria-db.XXXXXX)"
  DB_DATA="$DB_TMP/data"
  DB_SOCK="$DB_TMP/sock"
  mkdir -p "$DB_SOCK"

  # The server refuses to run as root: run it as the unprivileged postgres user.
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres: "$DB_TMP"
    chmod 0755 "$DB_TMP"
    as_pg() { runuser -u postgres -- "$@"; }
  else
    as_pg() { "$@"; }
  fi
  # The superuser is called postgres whoever runs the server, as on hosted
  # projects, so that nothing generated from the cluster names the local user.
  DB_USER=postgres
  trap db_cluster_cleanup EXIT

  # The server user may not be able to enter the caller's directory.
  (cd "$DB_TMP" && as_pg "$DB_PGBIN/initdb" -D "$DB_DATA" -U "$DB_USER" -A trust -E UTF8 --locale=C.UTF-8 \
    >"$DB_TMP/initdb.log" 2>&1) || { cat "$DB_TMP/initdb.log"; die "initdb failed"; }
  # The scheduler, as the local backend loads it, when it is installed; its
  # jobs run in background workers, since there is no TCP port to connect to.
  local cron=""
  if [ -f "$DB_PGBIN/../lib/pg_cron.so" ]; then
    cron="-c shared_preload_libraries=pg_cron -c cron.database_name=postgres -c cron.use_background_workers=on"
  fi
  # Unix socket inside the temporary directory only; no TCP port at all.
  (cd "$DB_TMP" && as_pg "$DB_PGBIN/pg_ctl" -D "$DB_DATA" -w -l "$DB_TMP/server.log" \
    -o "-c listen_addresses='' -c wal_level=logical -c unix_socket_directories='$DB_SOCK' -c fsync=off -c synchronous_commit=off $cron" \
    start >/dev/null) || { cat "$DB_TMP/server.log"; die "the throw-away cluster did not start"; }

  export PGHOST="$DB_SOCK" PGUSER="$DB_USER" PGDATABASE=postgres
  export PGOPTIONS="-c client_min_messages=warning"
}

db_cluster_cleanup() {
  if [ -n "${DB_DATA:-}" ] && [ -f "$DB_DATA/postmaster.pid" ]; then
    (cd "$DB_TMP" && as_pg "$DB_PGBIN/pg_ctl" -D "$DB_DATA" -m immediate -w stop >/dev/null 2>&1) || true
  fi
  [ -n "${DB_TMP:-}" ] && rm -rf "$DB_TMP"
}

# Files go in on stdin: the server user need not be able to read the checkout.
psql_file() {
  (cd "$DB_TMP" && as_pg env PGHOST="$PGHOST" PGOPTIONS="$PGOPTIONS" \
    psql -X -q -v ON_ERROR_STOP=1 -U "$DB_USER" -d postgres "${@:2}") <"$1"
}

db_apply_bootstrap() {
  local passes="${1:-1}" pass f
  for pass in $(seq 1 "$passes"); do
    for f in "$ROOT"/backend/bootstrap/*.sql; do
      note "bootstrap pass $pass: $(basename "$f")"
      psql_file "$f" >/dev/null
    done
  done
}

db_apply_migrations() {
  local f
  for f in "$ROOT"/backend/migrations/*.sql; do
    note "$(basename "$f")"
    # Each migration in its own transaction, as the gateway applies them.
    psql_file "$f" --single-transaction >/dev/null
  done
}
