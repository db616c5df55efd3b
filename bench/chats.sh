#!/usr/bin/env bash
# Chats bench, run on demand (not part of the tests):
#   - delivery from a post to the other user's open thread drawn again in
#     headless Chromium (p50, p95), the thread alone beside 50 open threads;
#   - navigation to the first messages of a 5,000-message chat drawn, beside
#     a 10-message chat, and older messages drawn after scrolling up.
# It starts a throw-away local backend and builds the client against it.
# Usage: bench/chats.sh [runs] [posts]   (defaults 5 and 30)
. "$(dirname "$0")/../scripts/lib.sh"
export BENCH_RUNS="${1:-${BENCH_RUNS:-5}}"
export BENCH_POSTS="${2:-${BENCH_POSTS:-30}}"
cd "$ROOT"
[ -x /usr/bin/chromium ] || die "Chromium not found at /usr/bin/chromium (Debian package chromium)"
gateway="${KELVORIA_GATEWAY_BINARY:-$ROOT/build/backend/gateway/kelvoria-backend}"
[ -x "$gateway" ] || die "$gateway is missing: run scripts/build.sh first"
step "Chats bench ($BENCH_RUNS runs, $BENCH_POSTS posts each)"
npx vitest run -c bench/vitest.config.ts chats --silent=false --reporter=dot
