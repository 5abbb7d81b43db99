#!/usr/bin/env bash
# `make probe`: tintwell-probe watches the printer at the given address, printing one JSON line
# per event; without an address it watches the fake printer for a short demonstration.
set -euo pipefail

build=build/release
probe=$build/tools/tintwell-probe
address=${1:-}

if [ -n "$address" ]; then
  # The pairing token and certificate pin are kept here (mode 0600) for the next run.
  token_file=${TOKEN_FILE:-$HOME/.config/tintwell/probe-token.json}
  mkdir -p -m 700 "$(dirname "$token_file")"
  exec "$probe" watch "$address" --token-file "$token_file"
fi

log=$(mktemp)
# A few seconds in, the fake pushes a print job from start to finish.
{ sleep 5; echo job; } | "$build/tests/fake_printer/fake-printer" > "$log" 2>&1 &
fake=$!
trap 'kill "$fake" 2>/dev/null || true; wait "$fake" 2>/dev/null || true; rm -rf "$log"' EXIT
port=
for _ in $(seq 100); do
  port=$(head -n 1 "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the fake printer did not start" >&2; exit 1; }
echo "Watching the fake printer at 127.0.0.1:$port for 15 s; make probe ADDRESS=<printer> watches a real one." >&2
"$probe" watch "127.0.0.1:$port" --seconds 15
