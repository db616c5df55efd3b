#!/usr/bin/env bash
# Tasks section bench, run on demand (not part of the tests):
#   - headless Chromium: navigation to the tasks section drawn for an account
#     with 5,000 tasks (500 of them with subtasks), beside an empty account's;
#   - the section forest and urgency order over the same 5,000 rows, beside a
#     plain sort of the rows.
# It starts a throw-away local backend and builds the client against it.
# Usage: bench/tasks.sh [runs]   (default 5; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
export BENCH_RUNS="${1:-${BENCH_RUNS:-5}}"
cd "$ROOT"
[ -x /usr/bin/chromium ] || die "Chromium not found at /usr/bin/chromium (Debian package chromium)"
gateway="${KELVORIA_GATEWAY_BINARY:-$ROOT/build/backend/gateway/kelvoria-backend}"
[ -x "$gateway" ] || die "$gateway is missing: run scripts/build.sh first"
step "Tasks section bench ($BENCH_RUNS runs each)"
npx vitest run -c bench/vitest.config.ts tasks --silent=false --reporter=dot
