#!/bin/sh
# Measures the settings store's frame stalls (bench_store_stall) and writes their table into
# docs/reliability.md, between the "bench/store_report.sh" markers only, with the date and commit.
#
#   bench/store_report.sh [BUILD_DIR]       (default: build; a RelWithDebInfo build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
work=$(mktemp -d /tmp/quorrin-store-report-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
if [ ! -x "$build/bench_store_stall" ]; then
    echo "store_report: $build/bench_store_stall is not built" >&2
    exit 1
fi
(cd "$build" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./bench_store_stall \
    --benchmark_repetitions=3 --benchmark_out="$work/stall.json" --benchmark_out_format=json) >/dev/null 2>&1
commit=$(git -C "$here" rev-parse --short HEAD)
python3 - "$work/stall.json" "$here/docs/reliability.md" "$commit" <<'PY'
import json, os, statistics, sys, time
data, doc, commit = sys.argv[1], sys.argv[2], sys.argv[3]
runs = {}
for b in json.load(open(data))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    arg = b["name"].split("/")[1]
    runs.setdefault(arg, []).append(b)
names = {"0": "free", "1": "write lock held by another process", "2": "the same game saving nothing (comparison)"}
rows = []
for arg in ("0", "1", "2"):
    bs = runs.get(arg, [])
    if not bs:
        continue
    med = lambda key: statistics.median(b[key] for b in bs)
    p99 = med("p99_us")
    goal = "" if arg == "2" else ("< 2 ms — meets" if p99 < 2000 else "< 2 ms — misses")
    rows.append(f"| {names[arg]} | **{p99:.1f} µs** | {med('median_us'):.1f} µs | {med('max_us') / 1000:.2f} ms | {goal} |")
load = os.getloadavg()[0]
text = (f"Written by `bench/store_report.sh` on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} at commit {commit} "
        f"(load average {load:.2f}), medians of {len(runs.get('0', []))} repetitions of `bench_store_stall`.\n\n"
        "| Store | p99 step | median step | longest step | Goal (p99) |\n|---|---|---|---|---|\n" + "\n".join(rows) + "\n")
start, end = "<!-- bench/store_report.sh: store figures -->\n", "<!-- bench/store_report.sh: end of store figures -->\n"
s = open(doc).read()
i, j = s.index(start) + len(start), s.index(end)
open(doc, "w").write(s[:i] + text + s[j:])
PY
echo "store_report: docs/reliability.md written"
