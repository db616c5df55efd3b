#!/usr/bin/env bash
# Section reads at scale, run on demand (not part of the tests). In a
# throw-away cluster with every migration and autovacuum off:
#   1. an account with 2,000 items made one by one (the home page bench's
#      mix): list_my_notes right after the items were made (statistics from
#      before them) and after ANALYZE;
#   2. the scale fixture of the tests (100 users, one with 20,000 items and
#      100,000 relations, the others sharing items with it): every read of
#      the home page for the big account, in the same two states.
# Each figure is the median and p95 (ms) of N calls inside the server, and
# the server's CPU time per call (steadier than these on a busy machine),
# beside two baselines of the same run and state: a plain indexed select of
# the account's own item ids (each median is also given as a multiple of
# its), and the section read's previous body (kept in a schema of the
# throw-away cluster), which gets fewer calls. A row whose calls take longer
# than a limit in all (BENCH_LIMIT, 120s; BENCH_REF_LIMIT, 60s for the
# previous body) prints "> limit".
# Usage: bench/sections-scale.sh [calls] [calls-of-the-previous-body]   (defaults 20 and 3)
. "$(dirname "$0")/../scripts/lib.sh"
. "$ROOT/scripts/db-cluster.sh"
runs="${1:-${BENCH_RUNS:-20}}"
ref_runs="${2:-${BENCH_REF_RUNS:-3}}"
limit="${BENCH_LIMIT:-120s}"
ref_limit="${BENCH_REF_LIMIT:-60s}"
SQL_DIR="$ROOT/backend/tests/sql"

step "Creating a throw-away cluster with every migration"
db_cluster_start
db_apply_bootstrap
db_apply_migrations

# Query output as unaligned rows; statements on stdin.
q() {
  (cd "$DB_TMP" && as_pg env PGHOST="$PGHOST" PGOPTIONS="$PGOPTIONS" \
    psql -X -q -At -F ' ' -v ON_ERROR_STOP=1 -U "$DB_USER" -d postgres "$@")
}
psql_file "$SQL_DIR/section_reads_scale_fixture.psql" >/dev/null
psql_file "$SQL_DIR/section_reads_scale_reference.psql" >/dev/null
psql_file "$ROOT/bench/sections-scale.sql" >/dev/null
echo "alter system set autovacuum = off; select pg_reload_conf();" | q >/dev/null

step "Accounts (statistics taken while the database is empty)"
home="$(echo "select (scale.make_users('home', 1))[1]" | q)"
readarray -t users < <(echo "select unnest(scale.make_users('scale', 100))" | q)
big="${users[0]}"
echo "analyze" | q

# One line of figures: label, median and p95 of a read made as a user, and
# the median over that of the baseline timed first in the same state ($base).
# timed <user> <label> <query> [runs] [time limit]
base=""
timed() {
  local out err="$DB_TMP/timed.err"
  if out="$(printf "set statement_timeout = '%s';\nselect * from scale.time_read('%s', \$q\$%s\$q\$, %s);\n" \
      "${5:-$limit}" "$1" "$3" "${4:-$runs}" | q 2>"$err")"; then
    # shellcheck disable=SC2086
    set -- "$2" $out
    [ -n "$base" ] || base="$2"
    printf '    %-46s %9s %9s %9s %7s %10s\n' "$1" "$2" "$3" "$4" "$5" \
      "$(awk -v m="$2" -v b="$base" 'BEGIN {printf "%.1f", (b > 0 ? m / b : 0)}')"
  else
    grep -q "statement timeout" "$err" || { cat "$err" >&2; die "$2 failed"; }
    printf '    %-46s %9s %9s %9s %7s %10s\n' "$2" "> ${5:-$limit}" "-" "-" "-" "-"
  fi
}
header() {
  base=""
  printf '    %-46s %9s %9s %9s %7s %10s\n' "$1" "median ms" "p95 ms" "cpu ms" "rows" "x baseline"
}
ids_of() { echo "select count(*) from (select a.item_id from public.item_access a where a.user_id = '$1' and a.renounced_at is null) x"; }
ref_of() { echo "select count(*) from reference_reads.tree_rows('$1', array['note', 'note_folder'], array['note_folder'], null, false)"; }

home_reads() {
  header "$1"
  timed "$home" "baseline: the account's own item ids" "$(ids_of "$home")"
  timed "$home" "list_my_notes" "select count(*) from public.list_my_notes()"
  timed "$home" "baseline: list_my_notes, previous body" "$(ref_of "$home")" "$ref_runs" "$ref_limit"
}

step "2,000 items made one by one"
echo "select scale.seed_home('$home')" | q >/dev/null
home_reads "right after they were made"
echo "analyze" | q
home_reads "after ANALYZE"

step "Scale fixture: 100 users, one with 20,000 items and 100,000 relations"
echo "select scale.fill('$big', array(select unnest(string_to_array('${users[*]:1}', ' ')))::uuid[], 20000, 100000)" | q >/dev/null
echo "select 'items', count(*) from public.items union all select 'relations', count(*) from public.relations
      union all select 'big account''s grants', count(*) from public.item_access where user_id = '$big'" | q |
  while read -r what n; do note "$what: $n"; done
# Hosts the big account can see: its first note folder and its fullest project.
read -r folder project < <(echo "select (select i.id from public.items i
                                          join public.item_access a on a.item_id = i.id and a.user_id = '$big'
                                         where i.created_by = '$big' and i.type = 'note_folder'
                                           and a.renounced_at is null and i.trashed_at is null
                                         order by i.id limit 1),
                                        (select r.to_id from public.relations r join public.items i on i.id = r.to_id
                                          join public.item_access a on a.item_id = i.id and a.user_id = '$big'
                                          where i.created_by = '$big' and i.type = 'project' and r.kind = 'belongs_to'
                                            and a.renounced_at is null and i.trashed_at is null
                                          group by r.to_id order by count(*) desc, r.to_id limit 1)" | q)

scale_reads() {
  header "$1"
  timed "$big" "baseline: the account's own item ids" "$(ids_of "$big")"
  local fn
  for fn in list_my_tasks list_my_events list_my_lists list_my_notes list_my_files list_my_projects list_my_spaces \
    list_my_places_tree list_my_contacts_tree list_my_chats_tree list_my_mail_tree list_tags; do
    timed "$big" "$fn" "select count(*) from public.$fn()"
  done
  timed "$big" "list_my_notes, host: a note folder" "select count(*) from public.list_my_notes('$folder', false)"
  timed "$big" "list_my_tasks, host: the fullest project" "select count(*) from public.list_my_tasks(false, '$project')"
  for fn in changed_items commented_items important_items nav_badges list_my_hidden; do
    timed "$big" "$fn" "select count(*) from public.$fn()"
  done
  timed "$big" "baseline: list_my_notes, previous body" "$(ref_of "$big")" "$ref_runs" "$ref_limit"
}
scale_reads "right after the fixture was made"
echo "analyze" | q
scale_reads "after ANALYZE"

note "machine load: $(uptime | sed 's/.*load average/load average/')"
