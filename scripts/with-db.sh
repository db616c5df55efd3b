#!/usr/bin/env bash
# Runs a command against a throw-away database that has the local bootstrap and
# every migration; PGHOST, PGUSER and PGDATABASE point at it. The cluster is
# removed when the command ends.
#   scripts/with-db.sh <command> [args...]
. "$(dirname "$0")/lib.sh"
. "$ROOT/scripts/db-cluster.sh"
[ $# -gt 0 ] || die "usage: scripts/with-db.sh <command> [args...]"

step "Creating a throw-away database with every migration"
db_cluster_start
db_apply_bootstrap
db_apply_migrations
"$@"
