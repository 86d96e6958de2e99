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
cores=${CORES:-}
work=$(mktemp -d /tmp/quorrin-server-load-XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUORRIN_ASSETS="$build/assets"

cmake --build "$build" -j8 --target quorrin-server bench_server_load >/dev/null
echo "== playing 16 ten-minute Classic games" >&2
"$build/bench_server_load" make-replays "$work/replays" 16 10 | grep '^game' >"$work/games"

# load DB_ARG NAME: one server on the database, the three phases, its figures in $work/NAME
load() {
    local db=$1 name=$2 pid port=""
    local log="$work/$name.log"
    local pin=()
    if [[ -n $cores ]]; then pin=(taskset -c "0-$((cores - 1))"); fi
    "${pin[@]}" "$build/quorrin-server" --port 0 --quiet --db "$db" ${cores:+--workers "$cores"} \
        --rate-address 1000000 --rate-submit-address 1000000 --rate-submit-key 1000000 2>"$log" &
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
export -f load
export build work cores submit_rate read_rate seconds connections
"$here/tests/server/with-postgres.sh" bash -c '
    psql -q "$QUORRIN_TEST_POSTGRES" -c "CREATE DATABASE quorrin_load" &&
    load "${QUORRIN_TEST_POSTGRES/\/postgres?//quorrin_load?}" postgresql'

commit=$(git -C "$here" rev-parse --short HEAD)
WORK=$work HERE=$here COMMIT=$commit CORES_USED=${cores:-$(nproc)} python3 - <<'PY'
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
s, p = read("sqlite"), read("postgresql")
cpu = "unknown"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip(); break
def row(label, key, fmt="{:.0f}"):
    return f"| {label} | {fmt.format(s[key])} | {fmt.format(p[key])} |"
mb = lambda d, k: d[k] / 1024
lines = [
    "<!-- server figures: written by bench/server_load.sh -->",
    "## Leaderboard server",
    "",
    f"Measured {time.strftime('%Y-%m-%d')} at commit {os.environ['COMMIT']} on {os.environ['CORES_USED']} of {os.cpu_count()} cores "
    f"({cpu}), server and load on 127.0.0.1. Each phase runs {s['seconds']:.0f} s from {s['connections']:.0f} "
    f"connections; the submissions are {len(games)} autoplayed Classic games of {minutes:.1f} minutes "
    f"({nbytes:.0f} bytes each), each replayed by the server's workers before it is ranked.",
    "",
    "| | SQLite | PostgreSQL |",
    "|---|---|---|",
    f"| submissions asked for, a second | {s['submit_rate_asked']:.0f} | {p['submit_rate_asked']:.0f} |",
    row("verified submissions a second", "submit_per_second"),
    row("submission p50, ms", "submit_p50_ms", "{:.1f}"),
    row("submission p99, ms", "submit_p99_ms", "{:.1f}"),
    f"| submissions answered busy / failed / unanswered | {s['submit_busy']:.0f} / {s['submit_failed']:.0f} / "
    f"{s['submit_unanswered']:.0f} | {p['submit_busy']:.0f} / {p['submit_failed']:.0f} / {p['submit_unanswered']:.0f} |",
    f"| board reads asked for, a second | {s['read_rate_asked']:.0f} | {p['read_rate_asked']:.0f} |",
    row("board reads a second", "read_per_second"),
    row("board read p50, ms", "read_p50_ms", "{:.1f}"),
    row("board read p99, ms", "read_p99_ms", "{:.1f}"),
    f"| overload (5x the submissions): verified / answered busy | {s['overload_ok']:.0f} / {s['overload_busy']:.0f} "
    f"| {p['overload_ok']:.0f} / {p['overload_busy']:.0f} |",
    f"| memory of server and workers, queue full, MB | {mb(s,'memory_queue_full_kb'):.0f} | {mb(p,'memory_queue_full_kb'):.0f} |",
    f"| server process peak (VmHWM), MB | {mb(s,'server_peak_kb'):.0f} | {mb(p,'server_peak_kb'):.0f} |",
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
