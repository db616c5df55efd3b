#!/usr/bin/env bash
# Browser end to end: Debian's Chromium (headless, through playwright-core)
# against the built client in dist/, served by a throw-away static web host
# on a free loopback port that each suite starts and stops itself.
. "$(dirname "$0")/../lib.sh"
cd "$ROOT"
[ -x /usr/bin/chromium ] || die "Chromium not found at /usr/bin/chromium (Debian package chromium)"
if [ ! -f dist/index.html ]; then
  step "Building the client first"
  "$ROOT/scripts/build.sh"
fi
step "Browser end-to-end tests (vitest + Chromium)"
npx vitest run -c e2e/browser/vitest.config.ts
