#!/usr/bin/env bash
# Client bundle bench, run on demand (not part of the tests): builds the client
# and prints the brotli size of what the browser loads before the first frame,
# beside its budget, and what the home page adds.
. "$(dirname "$0")/../scripts/lib.sh"
cd "$ROOT"
step "Client bundle"
npx vitest run -c bench/vitest.config.ts bundle --silent=false --reporter=dot
