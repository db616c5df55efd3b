#!/usr/bin/env bash
# List editor bench, run on demand (not part of the tests): headless Chromium
# opens a list of 1,000 entries beside one of 10 (navigation to editable) and
# moves the last entry to the top in each (click to the frame showing it). It
# starts a throw-away local backend and builds the client against it.
# Usage: bench/list-editor.sh [runs]   (default 5; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
export BENCH_RUNS="${1:-${BENCH_RUNS:-5}}"
cd "$ROOT"
[ -x /usr/bin/chromium ] || die "Chromium not found at /usr/bin/chromium (Debian package chromium)"
gateway="${KELVORIA_GATEWAY_BINARY:-$ROOT/build/backend/gateway/kelvoria-backend}"
[ -x "$gateway" ] || die "$gateway is missing: run scripts/build.sh first"
step "List editor bench ($BENCH_RUNS runs each)"
npx vitest run -c bench/vitest.config.ts list-editor --silent=false --reporter=dot
note "machine load: $(uptime | sed 's/.*load average/load average/')"
