#!/usr/bin/env bash
# Events bench, run on demand (not part of the tests):
#   - expanding 500 repeating events over a year, beside 500 single events;
#   - drawing the month view with 2,000 occurrences, beside the empty month.
# Usage: bench/events.sh [runs]   (default 7; figures are medians)
. "$(dirname "$0")/../scripts/lib.sh"
export BENCH_RUNS="${1:-${BENCH_RUNS:-7}}"
cd "$ROOT"
step "Events bench ($BENCH_RUNS runs each)"
npx vitest run -c bench/vitest.config.ts events --silent=false --reporter=dot
