#!/usr/bin/env bash
# Client: type-aware lint (ESLint with typescript-eslint and the hooks rules),
# then the layer and import-cycle rules of .dependency-cruiser.cjs.
. "$(dirname "$0")/../lib.sh"
cd "$ROOT"
step "Linting the TypeScript (eslint)"
npm run --silent lint
step "Checking the client's layers and import cycles (dependency-cruiser)"
npm run --silent deps:check
