#!/usr/bin/env bash
# Object storage bench, run on demand (not part of the tests): upload and
# download of one large file through the gateway (curl, raw body, a user's
# token) beside `cp` of the same file on the same disk, measured in the same
# run, with their ratios; and the gateway's peak resident memory (VmHWM)
# before and after, which stays flat when the bodies are streamed.
# Usage: bench/storage.sh [MiB] [runs]   (defaults 200 and 3; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
size_mib="${1:-200}"
runs="${2:-3}"
BIN="${KELVORIA_BACKEND_BIN:-$ROOT/build/backend/gateway/kelvoria-backend}"
PGBIN=/usr/lib/postgresql/15/bin

step "Building the gateway"
[ -n "${KELVORIA_BACKEND_BIN:-}" ] || cmake --build "$ROOT/build" -j2 --target kelvoria-backend >/dev/null

work="$(mktemp -d /tmp/kelvoria-storage-bench.XXXXXX)"
chmod 0755 "$work"
data="$work/data"
key="sb_publishable_bench_$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')"
port="$(node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")"
url="http://127.0.0.1:$port"
pid=""
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; fi
  [ -f "$data/pg/postmaster.pid" ] && as_pg "$PGBIN/pg_ctl" -D "$data/pg" -m immediate -w stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak_kib() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k/1024}'; }
rate() { awk -v ms="$1" -v m="$size_mib" 'BEGIN {printf "%.0f", m * 1000 / (ms > 0 ? ms : 1)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

step "Starting a gateway (data in $data)"
"$BIN" --data-dir "$data" --port "$port" --publishable-key "$key" >"$work/gateway.log" 2>&1 &
pid=$!
"$ROOT/scripts/backend.sh" wait-ready "$port" 180 >/dev/null || {
  cat "$work/gateway.log"
  die "the gateway did not start"
}
api() { curl -fsS -H "apikey: $key" -H 'content-type: application/json' "$@"; }
field() { node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const v=JSON.parse(s);console.log(process.argv[1].split(".").reduce((o,k)=>o[k],v))})' "$1"; }
pw="Bench-$(head -c 9 /dev/urandom | od -An -tx1 | tr -d ' \n')"
session="$(api -d "{\"email\":\"bench.$(date +%s)@example.com\",\"password\":\"$pw\"}" "$url/auth/v1/signup")"
token="$(printf '%s' "$session" | field access_token)"
user_id="$(printf '%s' "$session" | field user.id)"
admin_token="$(api -d "{\"email\":\"admin@kelvoria.local\",\"password\":\"$(cat "$data/admin-password.txt")\"}" \
  "$url/auth/v1/token?grant_type=password" | field access_token)"
api -H "Authorization: Bearer $admin_token" -d "{\"p_user\":\"$user_id\",\"p_approved\":true}" \
  "$url/rest/v1/rpc/set_user_approved" >/dev/null

step "Making a $size_mib MiB file"
src="$work/source.bin"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$src"
sync
peak_before="$(peak_kib "$pid")"

step "Measuring ($runs runs each)"
cp_ms=() up_ms=() down_ms=()
for _ in $(seq 1 "$runs"); do
  t0=$(now_ms)
  cp "$src" "$work/copy.bin"
  sync "$work/copy.bin" # the gateway syncs each object before it is visible
  cp_ms+=($(($(now_ms) - t0)))
  rm -f "$work/copy.bin"

  t0=$(now_ms)
  curl -fsS -o /dev/null -X POST -H "apikey: $key" -H "Authorization: Bearer $token" -H "x-upsert: true" \
    -H "content-type: application/octet-stream" -T "$src" "$url/storage/v1/object/files/$user_id/big.bin"
  up_ms+=($(($(now_ms) - t0)))

  t0=$(now_ms)
  curl -fsS -o "$work/down.bin" -H "apikey: $key" -H "Authorization: Bearer $token" \
    "$url/storage/v1/object/files/$user_id/big.bin"
  down_ms+=($(($(now_ms) - t0)))
  cmp -s "$src" "$work/down.bin" || die "the downloaded file differs from the source"
  rm -f "$work/down.bin"
done
peak_after="$(peak_kib "$pid")"
cp_m="$(printf '%s\n' "${cp_ms[@]}" | median)"
up_m="$(printf '%s\n' "${up_ms[@]}" | median)"
down_m="$(printf '%s\n' "${down_ms[@]}" | median)"

printf '\n%-34s %10s %10s %18s\n' "$size_mib MiB, median of $runs" "ms" "MiB/s" "speed vs cp"
printf '%-34s %10s %10s %18s\n' "cp (+ sync), baseline" "$cp_m" "$(rate "$cp_m")" "1.00"
printf '%-34s %10s %10s %18s\n' "upload through the gateway" "$up_m" "$(rate "$up_m")" "$(ratio "$cp_m" "$up_m")"
printf '%-34s %10s %10s %18s\n' "download through the gateway" "$down_m" "$(rate "$down_m")" "$(ratio "$cp_m" "$down_m")"
printf '\n%-34s %10s\n' "gateway peak RSS before (MiB)" "$(mib "$peak_before")"
printf '%-34s %10s\n' "gateway peak RSS after (MiB)" "$(mib "$peak_after")"
printf '%-34s %10s\n' "machine load (1 min)" "$(cut -d' ' -f1 /proc/loadavg)"
