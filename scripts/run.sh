#!/usr/bin/env bash
# Runs the product: installs what is missing, starts the local backend,
# builds client and host, and opens the desktop window.
# Use --browser to serve the client to a web browser instead.
. "$(dirname "$0")/lib.sh"

mode=desktop
case "${1:-}" in
  '') ;;
  --browser) mode=browser ;;
  -h|--help) sed -n '2,4s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) die "unknown option $1 (use --browser, or no option for the desktop window)" ;;
esac

# Before anything else: on a machine without a display, installing and
# building first would only end in this same message minutes later.
if [ "$mode" = desktop ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the desktop
window cannot open here. To use kelvoria in a web browser instead, run:

    scripts/run.sh --browser

MSG
  exit 2
fi

ensure_setup
"$ROOT/scripts/build.sh"

backend_pid=""
app_pid=""
# Stops the window (or web server) and then the backend, whichever way we leave:
# the window closed, Ctrl+C, or SIGTERM to this script.
stop_all() {
  trap - EXIT INT TERM
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$backend_pid" ] && kill -0 "$backend_pid" 2>/dev/null; then
    step "Stopping the local backend"
    kill -TERM "$backend_pid" 2>/dev/null || true
    # The backend stops PostgreSQL before it exits; give it time, then insist.
    local i
    for i in $(seq 1 300); do
      kill -0 "$backend_pid" 2>/dev/null || break
      sleep 0.2
    done
    if kill -0 "$backend_pid" 2>/dev/null; then
      note "the backend did not stop within 60 s; killing it"
      kill -KILL "$backend_pid" 2>/dev/null || true
    fi
    wait "$backend_pid" 2>/dev/null || true
    stop_leftover_cluster "$ROOT/.local/backend"
  fi
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -x "$ROOT/build/backend/gateway/kelvoria-backend" ]; then
  if port_in_use "$KELVORIA_BACKEND_PORT"; then
    die "port $KELVORIA_BACKEND_PORT (KELVORIA_BACKEND_PORT in .local/settings.env) is already in use; is another kelvoria backend running?"
  fi
  step "Starting the local backend (data in .local/backend)"
  "$ROOT/scripts/backend.sh" start-foreground "$ROOT/.local/backend" &
  backend_pid=$!
  "$ROOT/scripts/backend.sh" wait-ready "$KELVORIA_BACKEND_PORT" 180 "$backend_pid"
  if [ -f "$ROOT/.local/backend/admin-password.txt" ]; then
    note "administrator: admin@kelvoria.local, password in $ROOT/.local/backend/admin-password.txt"
  fi
  # Without a relay the backend sends no mail; confirmation and reset links wait in its outbox.
  if [ -z "${KELVORIA_SMTP_HOST:-}" ]; then
    note "mail is kept, not sent: read it at http://127.0.0.1:$KELVORIA_BACKEND_PORT/_local/outbox (files in $ROOT/.local/backend/outbox)"
  fi
fi

if [ "$mode" = browser ]; then
  step "Serving the client at http://127.0.0.1:$KELVORIA_WEB_PORT (Ctrl+C to stop)"
  # The server itself, not npx, so stopping this pid stops the server.
  (cd "$ROOT" && exec "$ROOT/node_modules/.bin/vite" preview --host 127.0.0.1 --port "$KELVORIA_WEB_PORT" --strictPort) &
  app_pid=$!
else
  step "Opening the desktop window"
  "$ROOT/build/host/kelvoria" &
  app_pid=$!
fi
# A plain wait returns as soon as a signal arrives, so the traps run at once.
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
