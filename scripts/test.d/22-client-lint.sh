#!/usr/bin/env bash
# Client: type-aware lint (ESLint with typescript-eslint and the hooks rules),
# the layer and import-cycle rules of .dependency-cruiser.cjs, then the
# formatter's check; all run so that one report shows every finding.
. "$(dirname "$0")/../lib.sh"
cd "$ROOT"
status=0
step "Linting the TypeScript (eslint)"
npm run --silent lint || status=1
step "Checking the client's layers and import cycles (dependency-cruiser)"
npm run --silent deps:check || status=1
step "Checking the formatting (prettier; npm run format mends it)"
npm run --silent format:check || status=1
exit "$status"
