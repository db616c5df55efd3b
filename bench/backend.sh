#!/usr/bin/env bash
# Local backend bench, run on demand (not part of the tests):
#   - cold start to the "ready" line with an already-initialised data directory,
#     beside a bare `pg_ctl start` of the same cluster;
#   - resident memory of the gateway after ready and after load, beside the
#     PostgreSQL server it runs;
#   - throughput of the `get_item` call through the gateway (wrk, POST with a
#     user's token) beside pgbench calling the same function over a direct
#     connection with the same role and claims, with their ratio.
#     The CPU time the server side spends per call is printed beside it.
# Usage: bench/backend.sh [seconds-per-load-run] [runs]   (defaults 10 and 3; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
secs="${1:-${BENCH_SECONDS:-10}}"
runs="${2:-${BENCH_RUNS:-3}}"
BIN="${KELVORIA_BACKEND_BIN:-$ROOT/build/backend/gateway/kelvoria-backend}"
PGBIN=/usr/lib/postgresql/15/bin
command -v wrk >/dev/null || die "wrk is missing (Debian package wrk; scripts/apt-packages.txt lists it)"
[ -x "$PGBIN/pgbench" ] || die "pgbench is missing (Debian package postgresql-15)"

step "Building the gateway"
[ -f "$ROOT/build/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
[ -n "${KELVORIA_BACKEND_BIN:-}" ] || cmake --build "$ROOT/build" -j2 --target kelvoria-backend >/dev/null

work="$(mktemp -d /tmp/kelvoria-bench.XXXXXX)"
chmod 0755 "$work"
data="$work/data"
key="sb_publishable_bench_$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')"
port="$(node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")"
url="http://127.0.0.1:$port"
pid=""
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
stop_gateway() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
cleanup() {
  stop_gateway
  [ -f "$data/pg/postmaster.pid" ] && as_pg "$PGBIN/pg_ctl" -D "$data/pg" -m immediate -w stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k/1024}'; }

# Starts the gateway and waits for its ready line; sets $elapsed (ms).
# (Not in a command substitution: $pid must stay in this shell.)
elapsed=0
start_gateway() {
  local log="$work/gateway.log" t0
  : > "$log"
  t0=$(now_ms)
  "$BIN" --data-dir "$data" --port "$port" --publishable-key "$key" >"$log" 2>&1 &
  pid=$!
  until grep -q "ready at" "$log"; do
    kill -0 "$pid" 2>/dev/null || { cat "$log"; die "the gateway exited during start"; }
    sleep 0.005
  done
  elapsed=$(( $(now_ms) - t0 ))
}

step "Initialising a data directory (not measured)"
start_gateway
stop_gateway

step "Cold start with an initialised data directory ($runs runs, median)"
gw_starts=(); pg_starts=()
for _ in $(seq "$runs"); do
  start_gateway
  gw_starts+=("$elapsed")
  stop_gateway
  t0=$(now_ms)
  as_pg "$PGBIN/pg_ctl" -D "$data/pg" -l "$data/pg/postgres.log" -w start >/dev/null
  pg_starts+=("$(( $(now_ms) - t0 ))")
  as_pg "$PGBIN/pg_ctl" -D "$data/pg" -m fast -w stop >/dev/null
done
gw_start="$(printf '%s\n' "${gw_starts[@]}" | median)"
pg_start="$(printf '%s\n' "${pg_starts[@]}" | median)"

step "Preparing the load: an approved user with one note"
start_gateway
pgpid="$(head -1 "$data/pg/postmaster.pid")"
rss_ready="$(rss_kib "$pid")"
pg_rss="$(rss_kib "$pgpid")"
api() { curl -fsS -H "apikey: $key" -H 'content-type: application/json' "$@"; }
field() { node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const v=JSON.parse(s);console.log(process.argv[1].split(".").reduce((o,k)=>o[k],v))})' "$1"; }
email="bench.$(date +%s)@example.com"
pw="Bench-$(head -c 9 /dev/urandom | od -An -tx1 | tr -d ' \n')"
session="$(api -d "{\"email\":\"$email\",\"password\":\"$pw\",\"data\":{\"display_name\":\"Bench user\"}}" "$url/auth/v1/signup")"
token="$(printf '%s' "$session" | field access_token)"
user_id="$(printf '%s' "$session" | field user.id)"
admin_token="$(api -d "{\"email\":\"admin@kelvoria.local\",\"password\":\"$(cat "$data/admin-password.txt")\"}" \
  "$url/auth/v1/token?grant_type=password" | field access_token)"
api -H "Authorization: Bearer $admin_token" -d "{\"p_user\":\"$user_id\",\"p_approved\":true}" \
  "$url/rest/v1/rpc/set_user_approved" >/dev/null
item="$(api -H "Authorization: Bearer $token" -d '{"p_type":"note","p_title":"Bench note","p_body":"<p>hello</p>"}' \
  "$url/rest/v1/rpc/create_item" | tr -d '"')"
answer="$(api -H "Authorization: Bearer $token" -d "{\"p_id\":\"$item\"}" "$url/rest/v1/rpc/get_item")"
printf '%s' "$answer" | grep -q "$item" || die "get_item did not return the note: $answer"

cat > "$work/get_item.lua" <<LUA
wrk.method = "POST"
wrk.body = '{"p_id":"$item"}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["apikey"] = "$key"
wrk.headers["Authorization"] = "Bearer $token"
LUA
claims="$(node -e 'const [t]=process.argv.slice(1);console.log(Buffer.from(t.split(".")[1],"base64url").toString())' "$token")"
# The same work per call as the gateway's: role and claims for the
# transaction, the function, its rows as JSON, one transaction per call.
cat > "$work/get_item.sql" <<SQL
begin;
select set_config('role', 'authenticated', true), set_config('request.jwt.claims', :claims, true), set_config('request.jwt.claim.sub', :sub, true), set_config('request.jwt.claim.role', 'authenticated', true), set_config('request.method', 'POST', true), set_config('request.path', '/rest/v1/rpc/get_item', true);
select coalesce(json_agg(_r), '[]')::text, count(*) from public.get_item(:id) _r;
commit;
SQL
if [ "$(id -u)" -eq 0 ]; then chown postgres "$work/get_item.sql"; fi

# CPU time (clock ticks) used so far by the gateway, and by the cluster's
# server processes: those running now plus those that have exited, whose
# time the postmaster has collected. Per call, this shows the cost even when
# other work on the machine skews the throughput figures.
tick="$(getconf CLK_TCK)"
ticks_of() {
  local t=0 p
  for p in "$@"; do [ -r "/proc/$p/stat" ] && t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done
  echo "$t"
}
# shellcheck disable=SC2046 # one pid per word
db_ticks() { echo $(($(ticks_of $(ps -o pid= --ppid "$pgpid")) + $(awk '{print $16 + $17}' "/proc/$pgpid/stat"))); }
us_per_call() { awk -v t="$1" -v n="$2" -v hz="$tick" 'BEGIN {printf "%.0f", (n > 0 ? t * 1e6 / hz / n : 0)}'; }
# wrk prints "812.34us", "5.28ms" or "1.02s".
to_ms() { awk -v v="$1" 'BEGIN {u = v; sub(/^[0-9.]+/, "", u); x = v + 0; printf "%.3f", u == "us" ? x / 1000 : u == "s" ? x * 1000 : x}'; }

pgbench_run() { # protocol: extended | prepared
  as_pg "$PGBIN/pgbench" -h "$data/pg" -p 5432 -U postgres -n -M "$1" -c 4 -j 2 -T "$secs" \
    -D "claims=$claims" -D "sub=$user_id" -D "id=$item" -f "$work/get_item.sql" postgres 2>&1
}
pgbench_figures() { # sets pgb_tps pgb_lat pgb_n
  pgb_tps="$(printf '%s\n' "$1" | awk '/^tps/ {printf "%.0f", $3; exit}')"
  pgb_lat="$(printf '%s\n' "$1" | awk '/latency average/ {print $4}')"
  pgb_n="$(printf '%s\n' "$1" | awk '/number of transactions actually processed/ {split($NF, a, "/"); print a[1]}')"
  [ -n "$pgb_tps" ] && [ -n "$pgb_n" ] || { printf '%s\n' "$1"; die "a pgbench run gave no figure"; }
}

# The three loads take turns, so a change in the machine's other work falls
# on all of them; each figure is the median over the runs.
step "Throughput of get_item: $runs runs of ${secs}s each for the gateway, pgbench and pgbench with prepared statements"
gw_rps_all=(); gw_lat_all=(); gw_cpu_all=(); pg_tps_all=(); pg_lat_all=(); pg_cpu_all=()
pp_tps_all=(); pp_lat_all=(); pp_cpu_all=(); non2xx=0
for _ in $(seq "$runs"); do
  g0="$(ticks_of "$pid")"; d0="$(db_ticks)"
  wrk_out="$(wrk -t2 -c8 -d"${secs}s" --latency -s "$work/get_item.lua" "$url/rest/v1/rpc/get_item")"
  g1="$(ticks_of "$pid")"; d1="$(db_ticks)"
  rps="$(printf '%s\n' "$wrk_out" | awk '/Requests\/sec/ {printf "%.0f", $2}')"
  n="$(printf '%s\n' "$wrk_out" | awk '/requests in/ {print $1}')"
  [ -n "$rps" ] && [ -n "$n" ] || { printf '%s\n' "$wrk_out"; die "a wrk run gave no figure"; }
  non2xx=$((non2xx + $(printf '%s\n' "$wrk_out" | awk '/Non-2xx/ {print $NF; f=1} END {if (!f) print 0}')))
  gw_rps_all+=("$rps")
  gw_lat_all+=("$(to_ms "$(printf '%s\n' "$wrk_out" | awk '/Latency/ {print $2; exit}')")")
  gw_cpu_all+=("$(us_per_call $((g1 - g0 + d1 - d0)) "$n")")

  # (a short pause lets the postmaster collect the exited clients' time)
  d0="$(db_ticks)"; out="$(pgbench_run extended)"; sleep 0.3; d1="$(db_ticks)"
  pgbench_figures "$out"
  pg_tps_all+=("$pgb_tps"); pg_lat_all+=("$pgb_lat"); pg_cpu_all+=("$(us_per_call $((d1 - d0)) "$pgb_n")")

  d0="$(db_ticks)"; out="$(pgbench_run prepared)"; sleep 0.3; d1="$(db_ticks)"
  pgbench_figures "$out"
  pp_tps_all+=("$pgb_tps"); pp_lat_all+=("$pgb_lat"); pp_cpu_all+=("$(us_per_call $((d1 - d0)) "$pgb_n")")
done
rss_load="$(rss_kib "$pid")"
med() { printf '%s\n' "$@" | median; }
gw_rps="$(med "${gw_rps_all[@]}")"; pg_tps="$(med "${pg_tps_all[@]}")"; pp_tps="$(med "${pp_tps_all[@]}")"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

step "Results"
printf '    %-48s %14s %14s %14s\n' "" "gateway" "baseline" "(prepared)"
printf '    %-48s %11s ms %11s ms\n' "start to ready (baseline: pg_ctl start alone)" "$gw_start" "$pg_start"
printf '    %-48s %10s MiB %10s MiB\n' "resident memory after ready (baseline: postmaster)" "$(mib "$rss_ready")" "$(mib "$pg_rss")"
printf '    %-48s %10s MiB\n' "resident memory of the gateway after load" "$(mib "$rss_load")"
printf '    %-48s %14s %14s %14s\n' "get_item calls per second (baseline: pgbench)" "$gw_rps" "$pg_tps" "$pp_tps"
printf '    %-48s %11s ms %11s ms %11s ms\n' "mean latency" "$(med "${gw_lat_all[@]}")" "$(med "${pg_lat_all[@]}")" \
  "$(med "${pp_lat_all[@]}")"
printf '    %-48s %11s us %11s us %11s us\n' "server CPU per call (gateway + database)" "$(med "${gw_cpu_all[@]}")" \
  "$(med "${pg_cpu_all[@]}")" "$(med "${pp_cpu_all[@]}")"
printf '    %-48s %14s %14s\n' "gateway / pgbench throughput" "$(ratio "$gw_rps" "$pg_tps")" "$(ratio "$gw_rps" "$pp_tps")"
printf '    %-48s %s\n' "  each run, gateway / pgbench" "$(for i in "${!gw_rps_all[@]}"; do
  printf '%s ' "$(ratio "${gw_rps_all[$i]}" "${pg_tps_all[$i]}")"; done)"
[ "$non2xx" -gt 0 ] && note "wrk saw $non2xx answers that were not 2xx"
note "gateway: wrk, 2 threads, 8 connections, HTTP keep-alive; 4 workers and 4 database connections (the default)"
note "baseline: pgbench, 4 clients, 2 threads, the same statements in one transaction per call, extended protocol;"
note "third column: the same with prepared statements, as the gateway now sends its calls"
note "server CPU: the gateway process and the cluster's server processes, per call; pgbench's own CPU is not in it"
note "medians of $runs runs of ${secs}s; the loads take turns"
note "this machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
