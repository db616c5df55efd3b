#!/usr/bin/env bash
# Note editor bench, run on demand (not part of the tests): headless Chromium
# opens a note of about 400 KB with 200 references and 20 pictures beside an
# empty note (text painted, everything resolved) and types in both (per
# keystroke, median and p95). It starts a throw-away local backend and builds
# the client against it.
# Usage: bench/note-editor.sh [runs]   (default 5; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
export BENCH_RUNS="${1:-${BENCH_RUNS:-5}}"
cd "$ROOT"
[ -x /usr/bin/chromium ] || die "Chromium not found at /usr/bin/chromium (Debian package chromium)"
gateway="${KELVORIA_GATEWAY_BINARY:-$ROOT/build/backend/gateway/kelvoria-backend}"
[ -x "$gateway" ] || die "$gateway is missing: run scripts/build.sh first"
step "Note editor bench ($BENCH_RUNS runs each)"
npx vitest run -c bench/vitest.config.ts note-editor --silent=false --reporter=dot
