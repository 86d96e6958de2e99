#!/usr/bin/env bash
# The leaderboard server's figures: genuine ten-minute Classic replays (played by the
# autoplayer) submitted, and boards read, from many connections on 127.0.0.1, against SQLite
# and against PostgreSQL (a private one, tests/server/with-postgres.sh). Bounded: every phase
# stops after its seconds. Writes its table into docs/performance.md, between the "server
# figures" markers only, with the date, the commit and the machine.
#
#   bench/server_load.sh [BUILD_DIR]     (default: build; RelWithDebInfo)
#   SECONDS_EACH=10 CONNECTIONS=32 SUBMIT_RATE=200 READ_RATE=2000 CORES=N (taskset the server)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
seconds=${SECONDS_EACH:-10}
connections=${CONNECTIONS:-32}
submit_rate=${SUBMIT_RATE:-200}
read_rate=${READ_RATE:-2000}
small=${SMALL_CORES:-2}
work=$(mktemp -d /tmp/quorrin-server-load-XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUORRIN_ASSETS="$build/assets"

cmake --build "$build" -j8 --target quorrin-server bench_server_load >/dev/null
echo "== playing 16 ten-minute Classic games" >&2
"$build/bench_server_load" make-replays "$work/replays" 16 10 | grep '^game' >"$work/games"

# load DB_ARG NAME [CORES]: one server on the database (held to CORES cores when given), the
# three phases, its figures in $work/NAME
load() {
    local db=$1 name=$2 cores=${3:-} pid port=""
    local log="$work/$name.log"
    local pin=()
    if [[ -n $cores ]]; then pin=(taskset -c "0-$((cores - 1))"); fi
    "${pin[@]}" "$build/quorrin-server" --port 0 --quiet --db "$db" ${cores:+--workers "$cores"} \
        --rate-address 1000000 --rate-submit-address 1000000 --rate-submit-key 1000000 \
        --connections-per-address 4096 2>"$log" &
    pid=$!
    for _ in $(seq 100); do
        port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log")
        [[ -n $port ]] && break
        sleep 0.1
    done
    if [[ -z $port ]]; then cat "$log" >&2; kill "$pid" 2>/dev/null; return 1; fi
    echo "== $name: port $port" >&2
    "$build/bench_server_load" run "$port" "$pid" "$work/replays" "$submit_rate" "$read_rate" "$seconds" \
        "$connections" >"$work/$name"
    kill -TERM "$pid"
    wait "$pid" || true
    cat "$work/$name" >&2
}

load "$work/leaderboard.db" sqlite
load "$work/leaderboard-small.db" sqlite-small "$small"
export -f load
export build work small submit_rate read_rate seconds connections
"$here/tests/server/with-postgres.sh" bash -c '
    psql -q "$QUORRIN_TEST_POSTGRES" -c "CREATE DATABASE quorrin_load" &&
    psql -q "$QUORRIN_TEST_POSTGRES" -c "CREATE DATABASE quorrin_load_small" &&
    load "${QUORRIN_TEST_POSTGRES/\/postgres?//quorrin_load?}" postgresql &&
    load "${QUORRIN_TEST_POSTGRES/\/postgres?//quorrin_load_small?}" postgresql-small "$small"'

commit=$(git -C "$here" rev-parse --short HEAD)
WORK=$work HERE=$here COMMIT=$commit SMALL=$small python3 - <<'PY'
import os, re, time, platform
work, here = os.environ["WORK"], os.environ["HERE"]
def read(name):
    d = {}
    for line in open(os.path.join(work, name)):
        k, v = line.split()
        d[k] = float(v)
    return d
games = [dict(zip(l.split()[0::2], l.split()[1::2])) for l in open(os.path.join(work, "games"))]
minutes = sum(float(g["minutes"]) for g in games) / len(games)
nbytes = sum(int(g["bytes"]) for g in games) / len(games)
runs = [read(n) for n in ("sqlite", "postgresql", "sqlite-small", "postgresql-small")]
s = runs[0]
small = os.environ["SMALL"]
cpu = "unknown"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip(); break
def row(label, cell):
    return "| " + label + " | " + " | ".join(cell(d) for d in runs) + " |"
num = lambda k, f="{:.0f}": (lambda d: f.format(d[k]))
mb = lambda k: (lambda d: f"{d[k] / 1024:.0f}")
lines = [
    "<!-- server figures: written by bench/server_load.sh -->",
    "## Leaderboard server",
    "",
    f"Measured {time.strftime('%Y-%m-%d')} at commit {os.environ['COMMIT']} on a machine of {os.cpu_count()} cores "
    f"({cpu}, shared with other work while measured), server and load on 127.0.0.1. Each phase runs "
    f"{s['seconds']:.0f} s from {s['connections']:.0f} connections (the overload from four times as many); the "
    f"submissions are {len(games)} autoplayed Classic games of {minutes:.1f} minutes ({nbytes:.0f} bytes each), "
    f"each replayed by the server's verification workers before it is ranked. Memory: the resident size of the "
    f"server and its workers together while the queue is full, and the server process's own peak.",
    "",
    f"| | SQLite | PostgreSQL | SQLite, {small} cores | PostgreSQL, {small} cores |",
    "|---|---|---|---|---|",
    row("submissions asked for, a second", num("submit_rate_asked")),
    row("verified submissions a second", num("submit_per_second")),
    row("submission p50, ms", num("submit_p50_ms", "{:.1f}")),
    row("submission p99, ms", num("submit_p99_ms", "{:.1f}")),
    row("submissions answered busy / failed / unanswered",
        lambda d: f"{d['submit_busy']:.0f} / {d['submit_failed']:.0f} / {d['submit_unanswered']:.0f}"),
    row("board reads asked for, a second", num("read_rate_asked")),
    row("board reads a second", num("read_per_second")),
    row("board read p50, ms", num("read_p50_ms", "{:.1f}")),
    row("board read p99, ms", num("read_p99_ms", "{:.1f}")),
    row("overload (5x the submissions): verified / busy", lambda d: f"{d['overload_ok']:.0f} / {d['overload_busy']:.0f}"),
    row("overload: verified a second", num("overload_per_second")),
    row("server and workers, queue full, MB", mb("memory_queue_full_kb")),
    row("server process peak (VmHWM), MB", mb("server_peak_kb")),
    "<!-- end of server figures -->",
]
path = os.path.join(here, "docs", "performance.md")
text = open(path).read()
block = "\n".join(lines)
pat = re.compile(r"<!-- server figures: written by bench/server_load.sh -->.*?<!-- end of server figures -->", re.S)
text = pat.sub(block, text) if pat.search(text) else text.rstrip("\n") + "\n\n" + block + "\n"
open(path, "w").write(text)
print(block)
PY
