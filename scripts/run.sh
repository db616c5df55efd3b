#!/usr/bin/env bash
# Runs the product: installs what is missing, starts the local backend,
# builds client and host, and opens the desktop window.
# Use --browser to serve the client to a web browser instead.
. "$(dirname "$0")/lib.sh"
ensure_setup

mode=desktop
[ "${1:-}" = "--browser" ] && mode=browser

if [ "$mode" = desktop ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the desktop
window cannot open here. To use kelvoria in a web browser instead, run:

    scripts/run.sh --browser

MSG
  exit 2
fi

"$ROOT/scripts/build.sh"

backend_pid=""
stop_backend() {
  if [ -n "$backend_pid" ] && kill -0 "$backend_pid" 2>/dev/null; then
    step "Stopping the local backend"
    kill -TERM "$backend_pid" 2>/dev/null || true
    wait "$backend_pid" 2>/dev/null || true
  fi
}
trap stop_backend EXIT INT TERM

if [ -x "$ROOT/build/backend/gateway/kelvoria-backend" ]; then
  step "Starting the local backend (data in .local/backend)"
  "$ROOT/scripts/backend.sh" start-foreground "$ROOT/.local/backend" &
  backend_pid=$!
  "$ROOT/scripts/backend.sh" wait-ready
fi

if [ "$mode" = browser ]; then
  step "Serving the client at http://127.0.0.1:$KELVORIA_WEB_PORT (Ctrl+C to stop)"
  (cd "$ROOT" && npx vite preview --host 127.0.0.1 --port "$KELVORIA_WEB_PORT" --strictPort)
else
  step "Opening the desktop window"
  "$ROOT/build/host/kelvoria"
fi
