#!/usr/bin/env bash
# Desktop host bench, run on demand (not part of the tests):
#   - executable size with and without the embedded client files;
#   - cold start to first paint of the boot page and resident memory after load,
#     side by side with a bare GTK + WebKit window (about:blank, and the same client
#     files read from disk as they are, without embedding or the bridge).
# Usage: bench/host.sh [runs]   (default 5; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
runs="${1:-${BENCH_RUNS:-5}}"
BUILD="$ROOT/build"

[ -f "$ROOT/dist/index.html" ] || die "dist/ is missing: run scripts/build.sh first"
step "Building the host, its asset-less twin and the baseline window"
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j2 --target kelvoria kelvoria-noassets kelvoria-bench-baseline >/dev/null

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- sizes --------------------------------------------------------------------
size_of() { stat -c %s "$1"; }
stripped_size() { strip -o "$work/stripped" "$1" && size_of "$work/stripped"; }
kib() { echo $(( ($1 + 512) / 1024 )); }

with="$BUILD/host/kelvoria"
without="$BUILD/host/kelvoria-noassets"
baseline="$BUILD/host/kelvoria-bench-baseline"

step "Executable size (KiB)"
printf '    %-34s %12s %12s\n' "" "on disk" "stripped"
for pair in "kelvoria (client files embedded):$with" "kelvoria without client files:$without" \
            "baseline bare window:$baseline"; do
  label="${pair%%:*}"; file="${pair#*:}"
  printf '    %-34s %12s %12s\n' "$label" "$(kib "$(size_of "$file")")" "$(kib "$(stripped_size "$file")")"
done
note "embedded files cost $(kib $(( $(stripped_size "$with") - $(stripped_size "$without") ))) KiB (stripped)"

# --- start-up and memory ------------------------------------------------------
exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 20 display <&3 || die "Xvfb did not start"
export DISPLAY=":$display" NO_AT_BRIDGE=1

# One run: prints "<ms to first paint> <host rss KiB> <rss incl. web processes KiB>".
measure() {
  local data="$work/data-$RANDOM$RANDOM" start line
  start=$(date +%s%3N)
  # Fresh web data every time: a first start, with nothing cached.
  line=$(KELVORIA_WEBVIEW_DATA_DIR="$data" XDG_DATA_HOME="$data/share" XDG_CACHE_HOME="$data/cache" \
    timeout 60 "$@" 2>/dev/null | grep '^first_paint_epoch_ms=' || true)
  rm -rf "$data"
  [ -n "$line" ] || { echo "failed"; return; }
  local paint rss total
  paint=$(sed -E 's/.*first_paint_epoch_ms=([0-9]+).*/\1/' <<<"$line")
  rss=$(sed -E 's/.*rss_kib=([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.*rss_total_kib=([0-9]+).*/\1/' <<<"$line")
  echo "$(( paint - start )) $rss $total"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A results
variants=(app blank disk)
for ((i = 1; i <= runs; i++)); do
  step "Run $i of $runs"
  for v in "${variants[@]}"; do
    case "$v" in
      app) r=$(measure "$with" --bench-first-paint) ;;
      blank) r=$(measure "$baseline" about:blank) ;;
      disk) r=$(measure "$baseline" "$ROOT/dist") ;;
    esac
    note "$v: $r"
    [ "$r" = failed ] || results[$v]+="$r"$'\n'
  done
done

col() { printf '%s' "${results[$1]:-}" | awk -v c="$2" 'NF { print $c }' | median; }

step "Cold start to first paint and resident memory (median of $runs runs)"
printf '    %-44s %14s %14s %20s\n' "" "first paint ms" "host RSS KiB" "RSS + web procs KiB"
printf '    %-44s %14s %14s %20s\n' "kelvoria (kelvoria://app/, embedded files)" "$(col app 1)" "$(col app 2)" "$(col app 3)"
printf '    %-44s %14s %14s %20s\n' "baseline: bare window, about:blank" "$(col blank 1)" "$(col blank 2)" "$(col blank 3)"
printf '    %-44s %14s %14s %20s\n' "baseline: bare window, same files from disk" "$(col disk 1)" "$(col disk 2)" "$(col disk 3)"
note "first paint: from exec to two animation frames after the page's load event"
note "machine load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
