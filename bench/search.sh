#!/usr/bin/env bash
# search_text at scale, run on demand (not part of the tests). In a
# throw-away cluster with every migration: one account with 100,000 items
# (notes with bodies, lists with entries, tasks, projects) beside another
# account with 50,000 items it cannot see. Each figure is the median and p95
# (ms) of N calls inside the server and the server's CPU time per call,
# beside the baseline of the same run: a plain indexed lookup of one of the
# account's items by its exact title (each median is also given as a
# multiple of it).
# Usage: bench/search.sh [calls]   (default 30)
. "$(dirname "$0")/../scripts/lib.sh"
. "$ROOT/scripts/db-cluster.sh"
runs="${1:-${BENCH_RUNS:-30}}"
items="${BENCH_ITEMS:-100000}"

step "Creating a throw-away cluster with every migration"
db_cluster_start
db_apply_bootstrap
db_apply_migrations

q() {
  (cd "$DB_TMP" && as_pg env PGHOST="$PGHOST" PGOPTIONS="$PGOPTIONS" \
    psql -X -q -At -F ' ' -v ON_ERROR_STOP=1 -U "$DB_USER" -d postgres "$@")
}
psql_file "$ROOT/bench/search.sql" >/dev/null

step "Fixture: $items items of one account, $((items / 2)) of another"
big="$(echo "select searchbench.user('big@example.com')" | q)"
other="$(echo "select searchbench.user('other@example.com')" | q)"
start=$(date +%s)
echo "select searchbench.fill('$other', $((items / 2)), 1000000)" | q >/dev/null
echo "select searchbench.fill('$big', $items, 0)" | q >/dev/null
note "made and indexed in $(($(date +%s) - start)) s"
# Only the baseline's own index: items have none on their titles.
echo "create index bench_items_title on public.items (lower(title)); analyze" | q
echo "select 'documents', count(*) from app.search_docs" | q | while read -r what n; do note "$what: $n"; done

# Words of the fixture: one common, one rare, and a title of the account's.
read -r common rare < <(echo "select searchbench.word(0), searchbench.word(4321)" | q)
title="$(echo "select title from public.items where created_by = '$big' and type = 'task' order by id limit 1" | q)"
typo="$(echo "select left(\$t\$$title\$t\$, 3) || substr(\$t\$$title\$t\$, 5)" | q)"
note "common word \"$common\", rare word \"$rare\", title \"$title\", with a typo \"$typo\""

base=""
timed() {  # label, query
  local out
  out="$(printf "select * from searchbench.time_read('%s', \$q\$%s\$q\$, %s);\n" "$big" "$2" "$runs" | q)" ||
    die "$1 failed"
  # shellcheck disable=SC2086
  set -- "$1" $out
  [ -n "$base" ] || base="$2"
  printf '    %-44s %9s %9s %9s %6s %10s\n' "$1" "$2" "$3" "$4" "$5" \
    "$(awk -v m="$2" -v b="$base" 'BEGIN {printf "%.1f", (b > 0 ? m / b : 0)}')"
}
lit() { printf "'%s'" "${1//\'/\'\'}"; }
st() { echo "select count(*) from public.search_text($(lit "$1"), 50)"; }

step "Calls ($runs each)"
printf '    %-44s %9s %9s %9s %6s %10s\n' "" "median ms" "p95 ms" "cpu ms" "rows" "x baseline"
timed "baseline: indexed lookup by exact title" \
  "select count(*) from public.items i join public.item_access a on a.item_id = i.id and a.user_id = '$big' and a.renounced_at is null where lower(i.title) = lower($(lit "$title")) and i.trashed_at is null"
timed "search_text: a common word" "$(st "$common")"
timed "search_text: a rare word" "$(st "$rare")"
timed "search_text: another form (книга / книги)" "$(st "книга")"
timed "search_text: a word being typed (3 letters)" "$(st "${rare:0:3}")"
timed "search_text: two words" "$(st "$common $rare")"
timed "search_text: the exact title" "$(st "$title")"
timed "search_text: the title with a typo" "$(st "$typo")"
timed "search_text: nothing found" "$(st "zzqxw")"

note "machine load: $(uptime | sed 's/.*load average/load average/')"
