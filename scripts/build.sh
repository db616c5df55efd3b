#!/usr/bin/env bash
# Builds the client (dist/) and the native programs (build/). Idempotent.
. "$(dirname "$0")/lib.sh"
ensure_setup

export VITE_BACKEND_URL="${VITE_BACKEND_URL:-http://127.0.0.1:$KELVORIA_BACKEND_PORT}"
export VITE_PUBLISHABLE_KEY="${VITE_PUBLISHABLE_KEY:-$KELVORIA_PUBLISHABLE_KEY}"

# What the client build reads: its sources, the configuration, the installed
# packages, the VITE_ settings, and dist/ as we left it. Unchanged, a rebuild
# would only rewrite dist/ and make cmake compress and relink the host again.
client_inputs() (
  cd "$ROOT"
  env | grep '^VITE_' | sort || true
  find client web -type f -printf '%p %s %T@\n' | sort
  stat -c '%n %s %Y' vite.config.ts tsconfig.json package-lock.json .env* dist/index.html 2>/dev/null || true
)
stamp="$ROOT/build/client-inputs.sha256"
mkdir -p "$ROOT/build"
if [ -f "$ROOT/dist/index.html" ] && [ -f "$stamp" ] && [ "$(client_inputs | sha256sum)" = "$(cat "$stamp")" ]; then
  step "Client unchanged since the last build (dist/ is up to date)"
else
  step "Building the client (vite)"
  rm -f "$stamp"
  (cd "$ROOT" && npx vite build --logLevel warn)
  client_inputs | sha256sum > "$stamp"
fi

step "Building the desktop host and the local backend (cmake)"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)"
