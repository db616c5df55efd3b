#!/usr/bin/env bash
# Desktop host bench, run on demand (not part of the tests):
#   - executable size with and without the embedded client files;
#   - cold start: exec to the splash painted, the load event and the sign-in form drawn,
#     and memory (RSS, PSS, per process) once drawn, side by side with a bare GTK + WebKit
#     window (about:blank, and the same client files read from disk as they are, without
#     embedding or the bridge).
# Usage: bench/host.sh [runs]   (default 5; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
runs="${1:-${BENCH_RUNS:-5}}"
settle_ms=3000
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

# One run: prints "<splash ms> <load ms> <sign-in ms> <host rss> <rss total> <pss total> <web rss> <web pss>
# <net rss> <host pss> <rss total, settled> <pss total, settled> <sign-in ms after the splash>", times
# from exec (KiB for memory; "-" where the page has no such mark); "settled": sampled again after
# $settle_ms ms idle.
measure() {
  local data="$work/data-$RANDOM$RANDOM" start out
  start=$(date +%s%3N)
  # Fresh web data every time: a first start, with nothing cached.
  out=$(KELVORIA_PROBE_SETTLE_MS="$settle_ms" KELVORIA_WEBVIEW_DATA_DIR="$data" XDG_DATA_HOME="$data/share" XDG_CACHE_HOME="$data/cache" \
    timeout 60 "$@" 2>/dev/null || true)
  rm -rf "$data"
  grep -q '^first_paint_epoch_ms=[1-9]' <<<"$out" || { echo "failed"; return; }
  awk -v start="$start" '
    function since(k) { return (k in f) ? f[k] - start : "-" }
    /^first_paint_epoch_ms=/ { for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] } }
    /^settled / { for (i = 2; i <= NF; i++) { split($i, kv, "="); settled[kv[1]] = kv[2] } }
    /^process / {
      for (i = 2; i <= NF; i++) { split($i, kv, "="); p[kv[1]] = kv[2] }
      if (p["name"] ~ /^WebKitWebProces/) { web_rss += p["rss_kib"]; web_pss += p["pss_kib"] }
      else if (p["name"] ~ /^WebKitNetwork/) net_rss += p["rss_kib"]
      else if (host_pss == "") host_pss = p["pss_kib"]
    }
    END {
      print since("first_paint_epoch_ms"), since("load_epoch_ms"), since("sign_in_epoch_ms"), f["rss_kib"],
            f["rss_total_kib"], f["pss_total_kib"], web_rss, web_pss, net_rss, host_pss,
            settled["rss_total_kib"], settled["pss_total_kib"],
            ("sign_in_epoch_ms" in f) ? f["sign_in_epoch_ms"] - f["first_paint_epoch_ms"] : "-"
    }' <<<"$out"
}

median() { awk '$1 != "-"' | sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A results
variants=(app blank blank_flat disk_flat)
for ((i = 1; i <= runs; i++)); do
  step "Run $i of $runs"
  for v in "${variants[@]}"; do
    case "$v" in
      app) r=$(measure "$with" --bench-first-paint) ;;
      blank) r=$(measure "$baseline" about:blank) ;;
      blank_flat) r=$(measure "$baseline" --no-compositing about:blank) ;;
      disk_flat) r=$(measure "$baseline" --no-compositing "$ROOT/dist") ;;
    esac
    note "$v: $r"
    [ "$r" = failed ] || results[$v]+="$r"$'\n'
  done
done

col() { printf '%s' "${results[$1]:-}" | awk -v c="$2" 'NF { print $c }' | median; }
mib() { [ "$1" = - ] && echo - || echo $(( ($1 + 512) / 1024 )); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

label_app="kelvoria (kelvoria://app/, embedded files)"
label_blank="baseline: bare window, about:blank"
label_blank_flat="baseline: bare window, about:blank, no GPU comp."
label_disk_flat="baseline: same files from disk, no GPU comp."

step "Cold start, ms from exec (median of $runs runs)"
printf '    %-50s %14s %10s %14s\n' "" "first paint" "load" "sign-in drawn"
for v in "${variants[@]}"; do
  label="label_$v"
  printf '    %-50s %14s %10s %14s\n' "${!label}" "$(col $v 1)" "$(col $v 2)" "$(col $v 3)"
done
app_paint=$(col app 1)
blank_paint=$(col blank 1)
app_sign_in=$(col app 3)
note "first paint: the end of the first frame with the page's content (the boot page's splash; about:blank after its load)"
note "splash vs the bare window's first paint: $(ratio "$app_paint" "$blank_paint")x (goal <= 1.3)"
[ "$app_sign_in" != - ] && note "sign-in drawn after the splash (median of each run's gap): $(col app 13) ms (goal <= 1000)"

step "Memory when measured (sign-in drawn, or the bare page painted), MiB (median of $runs runs)"
printf '    %-50s %8s %8s %8s %8s %8s %8s %9s %9s\n' "" "RSS all" "PSS all" "host" "host PSS" "web" "web PSS" \
  "RSS idle" "PSS idle"
for v in "${variants[@]}"; do
  label="label_$v"
  printf '    %-50s %8s %8s %8s %8s %8s %8s %9s %9s\n' "${!label}" "$(mib "$(col $v 5)")" "$(mib "$(col $v 6)")" \
    "$(mib "$(col $v 4)")" "$(mib "$(col $v 10)")" "$(mib "$(col $v 7)")" "$(mib "$(col $v 8)")" \
    "$(mib "$(col $v 11)")" "$(mib "$(col $v 12)")"
done
app_rss=$(col app 5)
blank_rss=$(col blank 5)
note "host + web processes over the bare window: $(( (app_rss - blank_rss + 512) / 1024 )) MiB RSS (goal <= 60)"
note "the app draws without GPU compositing; over a bare window drawn the same way: $(( ($(col app 5) - $(col blank_flat 5) + 512) / 1024 )) MiB RSS"
note "idle: the same, sampled again after $settle_ms ms without input"
note "RSS counts shared library pages once per process; PSS shares them out"
note "machine load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
