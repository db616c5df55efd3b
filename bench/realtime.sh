#!/usr/bin/env bash
# Realtime bench, run on demand (not part of the tests): latency from a
# message's insert to its delivery to 100 subscribers of the thread (p50,
# p95), beside a heartbeat round trip on the same connections and a lone
# subscriber, measured in the same run; and the gateway's resident memory
# with 1,000 idle subscribers beside the idle gateway.
# Usage: bench/realtime.sh [inserts]   (default 50)
. "$(dirname "$0")/../scripts/lib.sh"
rounds="${1:-50}"
BIN="${KELVORIA_BACKEND_BIN:-$ROOT/build/backend/gateway/kelvoria-backend}"
PGBIN=/usr/lib/postgresql/15/bin

step "Building the gateway"
[ -n "${KELVORIA_BACKEND_BIN:-}" ] || cmake --build "$ROOT/build" -j2 --target kelvoria-backend >/dev/null

work="$(mktemp -d /tmp/kelvoria-realtime-bench.XXXXXX)"
chmod 0755 "$work"
data="$work/data"
key="sb_publishable_bench_$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')"
port="$(node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")"
pid=""
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; fi
  [ -f "$data/pg/postmaster.pid" ] && as_pg "$PGBIN/pg_ctl" -D "$data/pg" -m immediate -w stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# 1,000 sockets on each side need more descriptors than the usual default.
ulimit -n 4096 2>/dev/null || true

step "Starting a gateway (data in $data)"
"$BIN" --data-dir "$data" --port "$port" --publishable-key "$key" >"$work/gateway.log" 2>&1 &
pid=$!
"$ROOT/scripts/backend.sh" wait-ready "$port" 180 >/dev/null || {
  cat "$work/gateway.log"
  die "the gateway did not start"
}

step "Measuring ($rounds inserts per figure)"
URL="http://127.0.0.1:$port" KEY="$key" DATA_DIR="$data" GATEWAY_PID="$pid" ROUNDS="$rounds" \
  node "$ROOT/bench/realtime.mjs"
grep -q "dropped a client" "$work/gateway.log" && note "the gateway dropped a client that fell behind"
printf '%-46s %8s\n' "machine load (1 min)" "$(cut -d' ' -f1 /proc/loadavg)"
