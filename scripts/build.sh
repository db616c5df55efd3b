#!/usr/bin/env bash
# Builds the client (dist/) and the native programs (build/). Idempotent.
. "$(dirname "$0")/lib.sh"
ensure_setup

step "Building the client (vite)"
(cd "$ROOT" && VITE_BACKEND_URL="${VITE_BACKEND_URL:-http://127.0.0.1:$KELVORIA_BACKEND_PORT}" \
  VITE_PUBLISHABLE_KEY="${VITE_PUBLISHABLE_KEY:-$KELVORIA_PUBLISHABLE_KEY}" npx vite build --logLevel warn)

step "Building the desktop host and the local backend (cmake)"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)"
