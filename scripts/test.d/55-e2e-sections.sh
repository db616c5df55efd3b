#!/usr/bin/env bash
# Home page and section pages end to end: each run starts a throw-away local
# backend on a temporary data directory and a free port, builds the client
# against it, drives Debian's Chromium (headless) and stops everything again.
. "$(dirname "$0")/../lib.sh"
cd "$ROOT"
[ -x /usr/bin/chromium ] || die "Chromium not found at /usr/bin/chromium (Debian package chromium)"
gateway="${KELVORIA_GATEWAY_BINARY:-$ROOT/build/backend/gateway/kelvoria-backend}"
if [ ! -x "$gateway" ]; then
  step "Building the local backend first"
  "$ROOT/scripts/build.sh"
fi
step "Home and section pages end to end (vitest + Chromium)"
npx vitest run -c e2e/sections/vitest.config.ts
