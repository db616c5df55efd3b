#!/usr/bin/env bash
# The local backend (kelvoria-backend: PostgreSQL plus the auth/REST gateway).
#   scripts/backend.sh start-foreground <data-dir> [port]   run it until Ctrl+C / SIGTERM
#   scripts/backend.sh wait-ready [port] [timeout-seconds] [pid]
#                                     wait until it answers (or until process pid is gone)
. "$(dirname "$0")/lib.sh"
ensure_settings

BIN="${KELVORIA_BACKEND_BIN:-$ROOT/build/backend/gateway/kelvoria-backend}"

case "${1:-}" in
  start-foreground)
    data_dir="${2:?usage: scripts/backend.sh start-foreground <data-dir> [port]}"
    port="${3:-$KELVORIA_BACKEND_PORT}"
    [ -x "$BIN" ] || die "$BIN is missing; run scripts/build.sh first"
    mkdir -p "$data_dir"
    # exec: signals sent to this script reach the gateway, which stops
    # PostgreSQL cleanly before it exits.
    exec "$BIN" --data-dir "$data_dir" --port "$port" --publishable-key "$KELVORIA_PUBLISHABLE_KEY"
    ;;
  wait-ready)
    port="${2:-$KELVORIA_BACKEND_PORT}"
    timeout="${3:-180}"
    pid="${4:-}"
    url="http://127.0.0.1:$port/auth/v1/health"
    deadline=$(( $(date +%s) + timeout ))
    until curl -fsS -o /dev/null --max-time 2 -H "apikey: $KELVORIA_PUBLISHABLE_KEY" "$url" 2>/dev/null; do
      if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
        die "the local backend stopped before it answered on $url (see its output above)"
      fi
      if [ "$(date +%s)" -ge "$deadline" ]; then
        die "the local backend did not answer on $url within ${timeout}s (a first start creates the database; see its output above)"
      fi
      sleep 0.3
    done
    note "local backend ready at http://127.0.0.1:$port"
    ;;
  *)
    die "usage: scripts/backend.sh start-foreground <data-dir> [port] | wait-ready [port] [timeout-seconds] [pid]"
    ;;
esac
