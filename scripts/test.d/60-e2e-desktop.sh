#!/usr/bin/env bash
# Desktop host end to end: the real program (build/host/kelvoria, with the client's
# files embedded) under a private Xvfb, driven by WebKitWebDriver.
. "$(dirname "$0")/../lib.sh"
cd "$ROOT"

[ -x "$ROOT/build/host/kelvoria" ] || die "build/host/kelvoria is missing: run scripts/build.sh first"
[ -f "$ROOT/dist/index.html" ] || die "dist/ is missing: run scripts/build.sh first"

step "Desktop program under Xvfb and WebKitWebDriver (vitest)"
npx vitest run --config e2e/desktop/vitest.config.ts
