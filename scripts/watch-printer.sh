#!/usr/bin/env bash
# `make run`: starts Tintwell.
#   make run                  on the fake printer (pairs at once, then plays a two-minute print
#                             job and one that fails), with a throwaway data folder, stopping
#                             the fake when Tintwell quits. Tintwell needs a display.
#   make run ADDRESS=<ip>     on a real printer, with the user's own data; the address is
#                             stored as the printer address first
# `make probe [ADDRESS=<ip>]` runs the command-line probe instead.
set -euo pipefail

build=build/release
app=$build/src/app/main/tintwell
address=${1:-}

# An address as the printer link accepts it: IPv4, a bracketed IPv6 literal or a host name,
# with an optional port. Anything else is refused here rather than written anywhere.
valid_address() {
  [[ "$1" =~ ^([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$ ]]
}

# Stores the address the way the settings store keeps it: the `host` row of the settings
# table when the database exists, and always the user-default copy, which the store reads
# when the table has no row.
store_address() {
  local data_home=$1 defaults=$2 host=$3
  local database=$data_home/Tintwell/tintwell.sqlite
  if [ -f "$database" ]; then
    sqlite3 -cmd ".timeout 5000" "$database" \
      "INSERT INTO settings(key, value) VALUES('host', '$host')
       ON CONFLICT(key) DO UPDATE SET value = excluded.value;"
  fi
  mkdir -p -m 700 "$(dirname "$defaults")"
  local current='{}'
  [ -s "$defaults" ] && current=$(cat "$defaults")
  jq --arg host "$host" '. + {printerHost: $host}' <<<"$current" >"$defaults.new"
  chmod 600 "$defaults.new"
  mv "$defaults.new" "$defaults"
}

if [ -n "$address" ]; then
  valid_address "$address" || { echo "not a printer address: $address" >&2; exit 2; }
  store_address "${XDG_DATA_HOME:-$HOME/.local/share}" "$HOME/.config/com.zelk/Tintwell.json" "$address"
  exec "$app"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Tintwell is a desktop application: run make run in a desktop session (no display here)." >&2
  exit 1
fi

data=$(mktemp -d -t tintwell-run-XXXXXX)
log=$data/fake-printer.log
# The fake presses its own button at once, and a few seconds after starting plays its demo:
# a print job over about two minutes, then one that fails.
{ sleep 8; echo demo; } | "$build/tests/fake_printer/fake-printer" --press-after-ms 0 >"$log" 2>&1 &
fake=$!
trap 'kill "$fake" 2>/dev/null || true; wait "$fake" 2>/dev/null || true; rm -rf "$data"' EXIT
port=
for _ in $(seq 100); do
  port=$(head -n 1 "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the fake printer did not start" >&2; exit 1; }

store_address "$data/.local/share" "$data/.config/com.zelk/Tintwell.json" "127.0.0.1:$port"
echo "Tintwell on the fake printer at 127.0.0.1:$port, data in $data (removed on quit)." >&2
echo "make run ADDRESS=<printer> watches a real one." >&2
"$app" --data-dir "$data"
