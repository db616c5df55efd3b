#!/usr/bin/env bash
# Local backend: the gateway's unit tests, then the official client library
# (unchanged) against a gateway of its own on a temporary data directory and a
# free port; at the end the gateway must stop cleanly and its log must not
# hold any password or token the suites used.
. "$(dirname "$0")/../lib.sh"
cd "$ROOT"

BIN="${KELVORIA_BACKEND_BIN:-$ROOT/build/backend/gateway/kelvoria-backend}"
[ -x "$BIN" ] || die "$BIN is missing: run scripts/build.sh first"

step "Gateway unit tests (ctest)"
ctest --test-dir "$(dirname "$BIN")" --output-on-failure -j2

TMP="$(mktemp -d /tmp/kelvoria-gateway-test.XXXXXX)"
# The database runs as the unprivileged postgres account when we are root; it
# must be able to pass through the temporary directory.
chmod 0755 "$TMP"
DATA="$TMP/data"
LOG="$TMP/gateway.log"
SECRETS="$TMP/secrets.txt"
: > "$SECRETS"
chmod 0600 "$SECRETS"
KEY="sb_publishable_test_$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
PORT="$(node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")"

gateway_pid=""
cleanup() {
  if [ -n "$gateway_pid" ] && kill -0 "$gateway_pid" 2>/dev/null; then
    kill -TERM "$gateway_pid" 2>/dev/null || true
    wait "$gateway_pid" 2>/dev/null || true
  fi
  # A cluster left behind by a crash must not outlive the test.
  if [ -f "$DATA/pg/postmaster.pid" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D "$DATA/pg" -m immediate -w stop >/dev/null 2>&1 || true
    else
      /usr/lib/postgresql/15/bin/pg_ctl -D "$DATA/pg" -m immediate -w stop >/dev/null 2>&1 || true
    fi
  fi
  rm -rf "$TMP"
}
trap cleanup EXIT

step "Starting a gateway on port $PORT (data in $DATA)"
"$BIN" --data-dir "$DATA" --port "$PORT" --publishable-key "$KEY" --site-url "http://localhost:5173" >"$LOG" 2>&1 &
gateway_pid=$!
if ! "$ROOT/scripts/backend.sh" wait-ready "$PORT" 180; then
  cat "$LOG"
  exit 1
fi
grep -q "ready at http://127.0.0.1:$PORT" "$LOG" || die "the gateway did not print its ready line"
grep -q "password in $DATA/admin-password.txt" "$LOG" || die "the gateway did not name the administrator password file"

step "Conformance suites (vitest + supabase-js)"
status=0
KELVORIA_TEST_URL="http://127.0.0.1:$PORT" KELVORIA_TEST_KEY="$KEY" KELVORIA_TEST_DATA_DIR="$DATA" \
  KELVORIA_TEST_SECRETS_FILE="$SECRETS" \
  npx vitest run -c backend/tests/conformance/vitest.config.ts || status=$?

step "Stopping the gateway"
kill -TERM "$gateway_pid"
stop_status=0
wait "$gateway_pid" || stop_status=$?
gateway_pid=""
if [ "$stop_status" -ne 0 ]; then
  note "the gateway exited with status $stop_status on SIGTERM"
  status=1
fi
if [ -f "$DATA/pg/postmaster.pid" ]; then
  note "PostgreSQL was left running after the gateway stopped"
  status=1
fi

step "Checking the gateway log for secrets"
cat "$DATA/admin-password.txt" >> "$SECRETS"
node -e 'const j=require(process.argv[1]); console.log(j.jwt_secret)' "$DATA/secrets.json" >> "$SECRETS"
leaks="$(sort -u "$SECRETS" | grep -v '^$' | grep -F -f - "$LOG" "$DATA/pg/postgres.log" | head -5 || true)"
if [ -n "$leaks" ]; then
  note "the log holds a password or token the tests used:"
  printf '%s\n' "$leaks" | cut -c1-160
  status=1
else
  note "no password, token or key the tests used appears in the logs"
fi
exit "$status"
