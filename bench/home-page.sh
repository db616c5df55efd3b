#!/usr/bin/env bash
# Home page bench, run on demand (not part of the tests):
#   - headless Chromium: navigation to all cards drawn on the home page of an
#     account with 2,000 items across the sections, beside an empty account's;
#   - the tree builders over 10,000 rows, beside a plain sort of the same rows;
#   - the brotli size of the client's start, beside its budget (bench/bundle-size.sh alone).
# It starts a throw-away local backend and builds the client against it.
# Usage: bench/home-page.sh [runs]   (default 5; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
export BENCH_RUNS="${1:-${BENCH_RUNS:-5}}"
cd "$ROOT"
[ -x /usr/bin/chromium ] || die "Chromium not found at /usr/bin/chromium (Debian package chromium)"
gateway="${KELVORIA_GATEWAY_BINARY:-$ROOT/build/backend/gateway/kelvoria-backend}"
[ -x "$gateway" ] || die "$gateway is missing: run scripts/build.sh first"
step "Home page bench ($BENCH_RUNS runs each)"
npx vitest run -c bench/vitest.config.ts home-page bundle --silent=false --reporter=dot
