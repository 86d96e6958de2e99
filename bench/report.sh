#!/bin/sh
# Measures every figure of docs/performance.md and the README and writes their tables (between
# the "bench/report.sh" markers only), with the date, the commit and the machine.
#
#   bench/report.sh [BUILD_DIR]            (default: build; a RelWithDebInfo build)
#
# BASE_BUILD=DIR also measures an earlier build the same way, for a "Before" column (its commit
# is read from BASE_COMMIT, else left unnamed). QUICK=1 takes fewer runs (a rough look). The
# window figures need Xvfb; the level-report figure needs python3 and a C++ compiler with Cairo
# (LEVELS=0 leaves it out). Nothing but those two files is written.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
base=${BASE_BUILD:+$(cd "$BASE_BUILD" && pwd)}
quick=${QUICK:-0}
work=$(mktemp -d /tmp/quorrin-report-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
if [ "$quick" = 1 ]; then r_start=5; r_cpu=3; s_cpu=10; r_mem=1; r_pace=2; r_idle=2; else
    r_start=15; r_cpu=5; s_cpu=20; r_mem=3; r_pace=3; r_idle=3; fi

# measure BUILD PREFIX: writes PREFIX.* files of "key value" lines
measure() {
    b=$1; out=$2
    echo "== measuring $b" >&2
    RUNS=$r_start "$here/bench/startup.sh" "$b" >"$out.startup" 2>&1 || true
    RUNS=$r_cpu SECONDS_MEASURED=$s_cpu "$here/bench/title_cpu.sh" "$b" >"$out.cpu540" 2>&1 || true
    RUNS=$r_cpu SECONDS_MEASURED=$s_cpu SIZE=1080x1920 "$here/bench/title_cpu.sh" "$b" >"$out.cpu1080" 2>&1 || true
    RUNS=$r_cpu SECONDS_MEASURED=$s_cpu START=classic "$here/bench/title_cpu.sh" "$b" >"$out.cpuplay" 2>&1 || true
    RUNS=$r_idle "$here/bench/title_memory.sh" "$b" >"$out.titlemem" 2>&1 || true
    RUNS=$r_pace "$here/bench/frame_pacing.sh" "$b" >"$out.pacing" 2>&1 || true
    RUNS=$r_mem "$here/bench/session_memory.sh" "$b" >"$out.session" 2>&1 || true
    RUNS=$r_idle "$here/bench/floor_memory.sh" "$b" >"$out.floor" 2>&1 || true
    for bm in play_step play_draw stage_step stage_draw; do
        if [ -x "$b/bench_$bm" ]; then
            (cd "$b" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "./bench_$bm" --benchmark_out="$out.$bm.json" \
                --benchmark_out_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true) \
                >/dev/null 2>&1 || true
        fi
    done
    if [ "${LEVELS:-1}" = 1 ] && [ -f "$here/tools/levelreport/levelreport.py" ]; then
        t0=$(date +%s.%N)
        if python3 "$here/tools/levelreport/levelreport.py" --quorrin "$b/quorrin" --jobs 2 --out "$work/levels" \
            >"$out.levels.log" 2>&1; then
            echo "$t0 $(date +%s.%N)" | awk '{printf "%.0f\n", $2 - $1}' >"$out.levels"
        fi
    fi
}

measure "$build" "$work/now"
[ -n "$base" ] && measure "$base" "$work/before"

commit=$(git -C "$here" rev-parse --short HEAD)
dirty=$(git -C "$here" status --porcelain --untracked-files=no -- . ':!README.md' ':!docs/performance.md' | head -1)
[ -n "$dirty" ] && commit="$commit (with uncommitted changes)"
WORK=$work HERE=$here COMMIT=$commit BASE_COMMIT=${BASE_COMMIT:-} HAVE_BASE=${base:+1} QUICK=$quick python3 - <<'PY'
import glob, json, os, re, subprocess, time

work, here = os.environ["WORK"], os.environ["HERE"]

def read(path):
    try:
        return open(path).read()
    except OSError:
        return ""

def grab(text, pattern, group=1):
    m = re.search(pattern, text)
    return float(m.group(group)) if m else None

def bench(prefix, name, counter):
    try:
        data = json.load(open(f"{prefix}.{name}.json"))
    except (OSError, ValueError):
        return None
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name") == "median":
            return b[counter] if counter in b else b.get("real_time")
    return None

def figures(prefix):
    f = {}
    s = read(prefix + ".startup")
    f["window"] = grab(s, r"median window mapped:\s+([\d.]+)")
    f["first"] = grab(s, r"median first title frame:\s+([\d.]+)")
    f["firstx"] = grab(s, r"seen by the X server, game: ([\d.]+)")
    f["floorx"] = grab(s, r"seen by the X server, floor program: ([\d.]+)")
    f["cpu540"] = grab(read(prefix + ".cpu540"), r"total: ([\d.]+) %")
    f["cpu540game"] = grab(read(prefix + ".cpu540"), r"game: ([\d.]+) %")
    f["cpu1080"] = grab(read(prefix + ".cpu1080"), r"total: ([\d.]+) %")
    f["cpu1080game"] = grab(read(prefix + ".cpu1080"), r"game: ([\d.]+) %")
    f["cpuplay"] = grab(read(prefix + ".cpuplay"), r"total: ([\d.]+) %")
    f["titlemem"] = grab(read(prefix + ".titlemem"), r"peak RSS at \S+: ([\d.]+)")
    p = read(prefix + ".pacing")
    f["presents"] = grab(p, r"presents/s: ([\d.]+)")
    f["gapmin"] = grab(p, r"min-gap-ms: ([\d.]+)")
    f["gapmax"] = grab(p, r"max-gap-ms: ([\d.]+)")
    f["gapok"] = grab(p, r"gaps-within-15-18.5ms-%: ([\d.]+)")
    f["same"] = grab(p, r"frames-equal-to-the-last: ([\d.]+)")
    f["gapmaxp"] = grab(p, r"max-gap-between-presents-ms: ([\d.]+)")
    fl = read(prefix + ".floor")
    f["floorsdl"] = grab(fl, r"median bench_floor_sdl peak RSS at \S+: ([\d.]+)")
    f["floorlibs"] = grab(fl, r"median bench_floor_libs peak RSS at \S+: ([\d.]+)")
    m = read(prefix + ".session")
    f["session"] = grab(m, r"median session\s+peak RSS: ([\d.]+)")
    f["idle"] = grab(m, r"median idle\s+peak RSS: ([\d.]+)")
    f["classic"] = grab(m, r"median classic\s+wall:\s+([\d.]+)")
    f["classicmem"] = grab(m, r"median classic\s+peak RSS: ([\d.]+)")
    f["play_step"] = bench(prefix, "play_step", "median_us")
    f["play_draw"] = bench(prefix, "play_draw", "median_ms")
    f["stage_step"] = bench(prefix, "stage_step", "real_time")
    f["stage_draw"] = bench(prefix, "stage_draw", "median_ms")
    lv = read(prefix + ".levels").strip()
    f["levels"] = float(lv) if lv else None
    return f

now = figures(work + "/now")
before = figures(work + "/before") if os.environ.get("HAVE_BASE") else None

def fmt(v, unit, digits=1):
    if v is None:
        return "—"
    return f"{v:.{digits}f} {unit}".replace(" %", " %")

rows = [
    # key, figure, goal, unit, digits, how
    ("first", "First title frame drawn after start (540 × 960 window)", "≤ 50 ms", "ms", 1, "`bench/startup.sh`"),
    ("window", "Window mapped after start", "", "ms", 1, "`bench/startup.sh`"),
    ("firstx", "First drawing in the window seen by the X server after start (540 × 960)", "", "ms", 1, "`bench/startup.sh` (`bench_first_draw`)"),
    ("floorx", "Floor: the same for a program that only opens the window and the sound device through SDL and clears one frame, measured beside the game in the same run", "", "ms", 1, "`bench/startup.sh` (`bench_first_draw`, `bench_floor_sdl`)"),
    ("cpu540", "Title screen at rest, CPU of game + X server, 540 × 960", "≤ 4 % of a core", "%", 1, "`bench/title_cpu.sh`"),
    ("cpu1080", "Title screen at rest, CPU of game + X server, 1080 × 1920", "≤ 6 % of a core", "%", 1, "`SIZE=1080x1920 bench/title_cpu.sh`"),
    ("cpuplay", "Play screen (a Classic game, no input), CPU of game + X server, 540 × 960", "no worse", "%", 1, "`START=classic bench/title_cpu.sh`"),
    ("presents", "Title screen presents a second (something moves)", "60", "/s", 1, "`bench/frame_pacing.sh`"),
    ("gapok", "Title screen gaps between frames on the screen within 15–18.5 ms (a frame equal to the last, not presented, counts as shown)", "all", "%", 1, "`bench/frame_pacing.sh`"),
    ("gapmax", "Title screen largest gap between frames on the screen", "≤ 18.5 ms", "ms", 1, "`bench/frame_pacing.sh`"),
    ("titlemem", "Peak RSS, 540 × 960 window on the title for 10 s", "≤ 22 MB", "MB", 1, "`bench/title_memory.sh`"),
    ("floorsdl", "Floor: a program that only opens a 540 × 960 window through SDL's software path and the sound device, 10 s", "", "MB", 1, "`bench/floor_memory.sh`"),
    ("floorlibs", "Floor: the same program linking and opening every library the game links", "", "MB", 1, "`bench/floor_memory.sh`"),
    ("session", "Peak RSS, session through every screen (headless runner)", "≤ 30 MB", "MB", 1, "`bench/session_memory.sh`"),
    ("idle", "Peak RSS, headless runner idle 10 s", "≤ 60 MB", "MB", 1, "`bench/session_memory.sh`"),
    ("classic", "Headless Classic, 10 min (36,000 frames) pressing buttons, wall time", "< 3 s", "s", 2, "`bench/session_memory.sh`"),
    ("classicmem", "Headless Classic, 10 min, peak RSS", "", "MB", 1, "`bench/session_memory.sh`"),
    ("play_step", "Play screen frame step (`bench_play_step`, median_us)", "≤ 60 µs", "µs", 2, "`bench_play_step`"),
    ("play_draw", "Play screen drawing, Challenge at 720 × 1280 off-screen (`bench_play_draw`, median_ms)", "≤ 8 ms", "ms", 2, "`bench_play_draw`"),
    ("stage_step", "Stage step, 300 moving nodes (`bench_stage_step`)", "≤ 30 µs", "µs", 1, "`bench_stage_step`"),
    ("stage_draw", "Stage draw, 300 translucent sprites at 720 × 1280 (`bench_stage_draw`)", "≤ 8 ms", "ms", 2, "`bench_stage_draw`"),
    ("levels", "Level report, 60 levels × 20 seeds", "< 10 min on 2 cores", "s", 0, "`tools/levelreport/levelreport.py --jobs 2`"),
]

stamp = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
cores = os.cpu_count()
load = open("/proc/loadavg").read().split()[0] if os.path.exists("/proc/loadavg") else "?"
commit = os.environ["COMMIT"]
base_commit = os.environ.get("BASE_COMMIT") or "an earlier build"
runs = "fewer runs (QUICK=1)" if os.environ.get("QUICK") == "1" else "the scripts' default runs"
lines = [f"Written by `bench/report.sh` on {stamp} at commit {commit}, on a machine of {cores} cores "
         f"(load average {load} when it ended; other jobs ran beside it), medians of {runs}."]
if before:
    lines[0] += f" \"Before\" is {base_commit}, measured the same way in the same run."
lines.append("")
if before:
    lines.append("| Figure | Goal | Before | Now | How |")
    lines.append("|---|---|---|---|---|")
else:
    lines.append("| Figure | Goal | Now | How |")
    lines.append("|---|---|---|---|")
for key, name, goal, unit, digits, how in rows:
    if now.get(key) is None and (not before or before.get(key) is None):
        continue
    cells = [name, goal or "—"]
    if before:
        cells.append(fmt(before.get(key), unit, digits))
    cells.append("**" + fmt(now.get(key), unit, digits) + "**")
    cells.append(how)
    lines.append("| " + " | ".join(cells) + " |")
extra = []
if now.get("cpu540game") is not None:
    extra.append(f"the game's own share of the title CPU is {now['cpu540game']:.1f} % at 540 × 960 and "
                 f"{now['cpu1080game']:.1f} % at 1080 × 1920" if now.get("cpu1080game") is not None else "")
if now.get("gapmin") is not None:
    extra.append(f"the smallest gap between frames on the screen was {now['gapmin']:.1f} ms")
if now.get("same") is not None:
    extra.append(f"{now['same']:.0f} frames in the 10 s were equal to the one before them, pixel for pixel, and not "
                 f"presented (the turning overlay moved less than a pixel), so the largest gap between presents "
                 f"alone was {now['gapmaxp']:.1f} ms")
extra = [e for e in extra if e]
if extra:
    lines.append("")
    lines.append("Also measured: " + "; ".join(extra) + ".")
table = "\n".join(lines)

readme_rows = [
    ("play_step", "Play screen frame step, Challenge with a half-full well (`bench_play_step`)", "≤ 60 µs", "µs", 2),
    ("play_draw", "Play screen drawn off-screen at 720 × 1280 (`bench_play_draw`)", "≤ 8 ms", "ms", 2),
    ("stage_step", "Stage frame step, 300 sprites moving and fading (`bench_stage_step`)", "≤ 30 µs", "µs", 1),
    ("stage_draw", "Those 300 sprites drawn over a full-screen background (`bench_stage_draw`)", "≤ 8 ms", "ms", 2),
    ("first", "First title frame after start, 540 × 960 window", "≤ 50 ms", "ms", 1),
    ("cpu540", "Title screen at rest, 540 × 960 window (game + X server)", "≤ 4 % of a core", "%", 1),
    ("cpu1080", "Title screen at rest, 1080 × 1920 window (game + X server)", "≤ 6 % of a core", "%", 1),
    ("titlemem", "Peak memory, 540 × 960 window on the title", "≤ 22 MB", "MB", 1),
    ("session", "Peak memory, a session through every screen", "≤ 30 MB", "MB", 1),
    ("idle", "Headless runner idle for 10 s, peak memory", "≤ 60 MB", "MB", 1),
    ("classic", "Ten simulated minutes of Classic, headless (36,000 frames)", "< 3 s", "s", 2),
]
rl = [f"Measured by `bench/report.sh` on {stamp} at commit {commit} (medians; details in "
      "[docs/performance.md](docs/performance.md)):", "", "| Figure | Goal | Measured |", "|---|---|---|"]
for key, name, goal, unit, digits in readme_rows:
    if now.get(key) is None:
        continue
    rl.append(f"| {name} | {goal} | {fmt(now.get(key), unit, digits)} |")
readme = "\n".join(rl)

def put(path, begin, end, text):
    doc = open(path, encoding="utf-8").read()
    if begin not in doc or end not in doc:
        raise SystemExit(f"report.sh: {path} has no {begin} ... {end} markers")
    head, rest = doc.split(begin, 1)
    _, tail = rest.split(end, 1)
    open(path, "w", encoding="utf-8").write(head + begin + "\n" + text + "\n" + end + tail)

put(os.path.join(here, "docs/performance.md"), "<!-- bench/report.sh: desktop figures -->",
    "<!-- bench/report.sh: end of desktop figures -->", table)
put(os.path.join(here, "README.md"), "<!-- bench/report.sh: figures -->", "<!-- bench/report.sh: end of figures -->", readme)
print(table)
PY
