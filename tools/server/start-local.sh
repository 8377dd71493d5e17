#!/usr/bin/env bash
# Starts the local game server on a free port with its state under the build
# folder and prints the base address ("http://127.0.0.1:PORT"). The server
# keeps running in the background; its process id is in DATA/server.pid.
#   usage: tools/server/start-local.sh [BUILD_DIR] [extra robolane-server options]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD_DIR="${1:-$ROOT/build/release}"
[ $# -gt 0 ] && shift
BIN="$BUILD_DIR/tools/server/robolane-server"
if [ ! -x "$BIN" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" --target robolane-server >/dev/null
fi
DATA="$BUILD_DIR/server-data"
# The state holds account digests and receipts: the folder is the owner's alone.
mkdir -p "$DATA"
chmod 700 "$DATA"
# The key of the local test store's receipts (the game finds it through ROBOLANE_TEST_STORE_KEY_FILE).
if [ ! -s "$DATA/store.key" ]; then
  (umask 077; od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$DATA/store.key")
fi
ARGS=(--db "$DATA/state.db" --port 0 --port-file "$DATA/port" --store-key-file "$DATA/store.key")
[ -d "$BUILD_DIR/content" ] && ARGS+=(--content "$BUILD_DIR/content")
[ -f "$BUILD_DIR/content/Db/gamedata.db" ] && ARGS+=(--master "$BUILD_DIR/content/Db/gamedata.db")
rm -f "$DATA/port"
nohup "$BIN" "${ARGS[@]}" "$@" >"$DATA/server.log" 2>&1 &
echo $! >"$DATA/server.pid"
for _ in $(seq 1 200); do
  [ -s "$DATA/port" ] && break
  if ! kill -0 "$(cat "$DATA/server.pid")" 2>/dev/null; then
    cat "$DATA/server.log" >&2
    exit 1
  fi
  sleep 0.05
done
[ -s "$DATA/port" ] || { echo "robolane-server did not start" >&2; exit 1; }
echo "http://127.0.0.1:$(cat "$DATA/port")"
