#!/usr/bin/env bash
# Peak memory of the readers of hostile peers (corvalo_hostilepeak, one case per process):
#  - idle: the floor, a race model and the input loop with its session database, nothing read;
#  - websocket: the two hostile web-socket recordings of tests/data/websocket/ (60 new cars claiming
#    lap 100000 in "$C", 20 cars claiming lap 99999 of a 1000-section track in "$S"), each line one
#    message;
#  - getsession: File > "Get Session" from a local server that announces and sends a body of
#    BODY_MIB MiB of random bytes (default 1024) after its size line, as fast as the client reads.
#
# usage: bench/hostilepeak.sh [BUILD_DIR] [BODY_MIB]
#   BUILD_DIR (default build/release) must hold bench/corvalo_hostilepeak, built without
#   sanitizers (CORVALO_BUILD_BENCH=ON).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
body_mib=${2:-1024}
peak=$build/bench/corvalo_hostilepeak
[ -x "$peak" ] || { echo "hostilepeak: $peak is missing (build the benchmarks first)" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

"$peak" idle
"$peak" websocket "$here/tests/data/websocket/ws-c-laps-60cars.jsonl"
"$peak" websocket "$here/tests/data/websocket/ws-s-sections-20cars.jsonl"

ready=$(mktemp)
trap 'rm -f "$ready"; [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true' EXIT
python3 - "$body_mib" >"$ready" <<'PY' &
import os, socket, sys
size = int(sys.argv[1]) << 20
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(('127.0.0.1', 0))
srv.listen(1)
print(srv.getsockname()[1], flush=True)
c, _ = srv.accept()
c.recv(100)
c.sendall(b'SIZE:%d\r\n' % size)
chunk = os.urandom(1 << 20)
sent = 0
try:
    while sent < size:
        n = min(len(chunk), size - sent)
        c.sendall(chunk[:n])
        sent += n
except OSError:
    pass
c.close()
PY
server=$!
for _ in $(seq 100); do
  [ -s "$ready" ] && break
  sleep 0.1
done
"$peak" getsession "$(head -n 1 "$ready")"
