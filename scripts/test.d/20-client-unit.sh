#!/usr/bin/env bash
# Client: type check of everything TypeScript, then the unit tests (Vitest, jsdom).
. "$(dirname "$0")/../lib.sh"
cd "$ROOT"
step "Type-checking the client and the test code (tsc)"
npx tsc --noEmit -p tsconfig.json
step "Client unit tests (vitest)"
npx vitest run
