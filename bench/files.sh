#!/usr/bin/env bash
# Files bench, run on demand (not part of the tests): headless Chromium on the
# client's dev server against a throw-away local backend. A large file hashed
# and stored the way the client does it, beside the storage service's own
# figure for the same file (curl) with the page's heap sampled; and the first
# page of a 500-page PDF drawn beside a 1-page PDF.
# Usage: bench/files.sh [MiB] [runs]   (defaults 1024 and 3; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
export BENCH_FILE_MIB="${1:-${BENCH_FILE_MIB:-1024}}"
export BENCH_RUNS="${2:-${BENCH_RUNS:-3}}"
cd "$ROOT"
[ -x /usr/bin/chromium ] || die "Chromium not found at /usr/bin/chromium (Debian package chromium)"
gateway="${KELVORIA_GATEWAY_BINARY:-$ROOT/build/backend/gateway/kelvoria-backend}"
[ -x "$gateway" ] || die "$gateway is missing: run scripts/build.sh first"
step "Files bench (${BENCH_FILE_MIB} MiB, $BENCH_RUNS runs each)"
npx vitest run -c bench/vitest.config.ts files --silent=false --reporter=dot
