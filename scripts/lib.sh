# Shared shell helpers; sourced by the other scripts.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ROOT
SETTINGS_FILE="$ROOT/.local/settings.env"

step() { printf '\n==> %s\n' "$*"; }
note() { printf '    %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs any missing Debian package of scripts/apt-packages.txt.
ensure_apt_packages() {
  local missing=()
  while read -r pkg; do
    case "$pkg" in ''|'#'*) continue ;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < "$ROOT/scripts/apt-packages.txt"
  if [ ${#missing[@]} -gt 0 ]; then
    step "Installing Debian packages: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  fi
}

# npm ci when node_modules is missing or older than the lock file.
ensure_npm_packages() {
  local stamp="$ROOT/node_modules/.kelvoria-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$ROOT/package-lock.json" "$stamp"; then
    step "Installing npm packages (npm ci; it prints nothing until done, a few minutes on a fresh machine)"
    (cd "$ROOT" && npm ci --no-audit --no-fund)
    cp "$ROOT/package-lock.json" "$stamp"
  fi
}

# Machine-local settings, generated once; never committed.
ensure_settings() {
  mkdir -p "$ROOT/.local"
  if [ ! -f "$SETTINGS_FILE" ]; then
    step "Generating local settings in .local/settings.env"
    {
      echo "KELVORIA_PUBLISHABLE_KEY=sb_publishable_$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
      echo "KELVORIA_BACKEND_PORT=54321"
      echo "KELVORIA_WEB_PORT=5173"
    } > "$SETTINGS_FILE"
  fi
  set -a; . "$SETTINGS_FILE"; set +a
}

# True when something accepts connections on 127.0.0.1:<port>.
port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Stops a PostgreSQL cluster that a backend on <data-dir> left running (it died
# without its clean shutdown); the server runs as postgres when we are root.
stop_leftover_cluster() {
  local pg="$1/pg" pg_ctl=/usr/lib/postgresql/15/bin/pg_ctl
  [ -f "$pg/postmaster.pid" ] || return 0
  note "stopping the PostgreSQL server the backend left in $pg"
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$pg_ctl" -D "$pg" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  else
    "$pg_ctl" -D "$pg" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
}

ensure_setup() {
  ensure_apt_packages
  ensure_npm_packages
  ensure_settings
}
