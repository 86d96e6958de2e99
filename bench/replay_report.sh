#!/usr/bin/env bash
# Measures the replay figures of docs/performance.md and writes their table (between the
# "bench/replay_report.sh" markers only): verification in process (bench_replay) and end to
# end (quorrin --headless --verify under /usr/bin/time), the play step with and without the
# recorder, and the size of autoplayed games' replays (files, and links of `quorrin --link`)
# per minute of play for each mode.
#
#   bench/replay_report.sh [BUILD_DIR]            (default: build; a RelWithDebInfo build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
work=$(mktemp -d /tmp/quorrin-replay-report-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
[ -n "${QUORRIN_ASSETS:-}" ] || export QUORRIN_ASSETS="$build/assets"
q="$build/quorrin"

echo "== bench_replay" >&2
(cd "$build" && ./bench_replay --benchmark_repetitions=5 --benchmark_out="$work/bench.json" \
    --benchmark_out_format=json >/dev/null 2>&1)

echo "== replays of autoplayed games" >&2
for g in classic:1 classic:2 classic:3 challenge:1 challenge:2 challenge:3 adventure:1:1:1 adventure:1:12:2 \
         adventure:2:11:3 adventure:2:16:4 adventure:3:6:5 adventure:3:20:6; do
    mode=${g%:*}; seed=${g##*:}
    d=$(mktemp -d "$work/game-XXXXXX")
    file="$work/game-$seed-${mode//:/-}.qrp"
    "$q" --headless --autoplay "$mode" --seed "$seed" --data-dir "$d" --record "$file" >/dev/null 2>&1
    frames=$("$q" --headless --verify "$file" 2>/dev/null | sed -n 's/.* frames \([0-9]*\) ok$/\1/p')
    echo "${mode%%:*} $(stat -c %s "$file") ${frames:-0} $file" >>"$work/sizes"
    echo "${mode%%:*} $("$q" --link "$file" 2>/dev/null | tr -d '\n' | wc -c) ${frames:-0}" >>"$work/links"
    rm -rf "$d"
done

echo "== --verify end to end" >&2
ten=$(awk '$1 == "classic" { print $4; exit }' "$work/sizes")
for i in 1 2 3 4 5; do
    /usr/bin/time -f "%e %M" -o "$work/time.$i" "$q" --headless --verify "$ten" >"$work/verify.$i" 2>/dev/null
done

WORK=$work TEN=$ten COMMIT=$(git -C "$here" rev-parse --short HEAD) DOC="$here/docs/performance.md" python3 - <<'PY'
import base64, json, os, re, statistics, time
work, med = os.environ["WORK"], statistics.median
bench = json.load(open(f"{work}/bench.json"))["benchmarks"]

# Times are the process's CPU time: the machine is shared, and a verification runs on one thread.
def runs(name, key=None):
    scale = {"ms": 1, "us": 1e-3, "ns": 1e-6}
    return [b[key] if key else b["cpu_time"] * scale[b["time_unit"]] for b in bench
            if b.get("run_type") == "iteration" and b["name"].startswith(name)]

verify_ms = runs("BM_VerifyTenMinuteClassic")
setup_ms = runs("BM_VerifySetUpOnly")
play_s = runs("BM_VerifyTenMinuteClassic", "play_seconds")[0]
on, off = runs("BM_PlayStepRecorded", "median_us"), runs("BM_PlayStepNotRecorded", "median_us")
times = [float(open(f"{work}/time.{i}").read().split()[0]) for i in range(1, 6)]
rss = [int(open(f"{work}/time.{i}").read().split()[1]) for i in range(1, 6)]
verified = open(f"{work}/verify.1").read().strip()
frames = int(re.search(r"frames (\d+)", verified).group(1))

per_mode = {}
for line in open(f"{work}/sizes"):
    mode, size, n, path = line.split()
    if int(n) > 0: per_mode.setdefault(mode, []).append((int(size), int(n)))
ten_size = os.path.getsize(os.environ["TEN"])
link = len(base64.urlsafe_b64encode(open(os.environ["TEN"], "rb").read()).rstrip(b"="))
links = {}
for line in open(f"{work}/links"):
    mode, chars, n = line.split()
    if int(n) > 0 and int(chars) > 0: links.setdefault(mode, []).append((int(chars), int(n)))
ten_link = links["classic"][0][0] if links.get("classic") else 0

rows = [
    ("Verifying a ten-minute Classic game in process, no drawing (`bench_replay`, CPU time)", "≤ 25 ms",
     f"**{med(verify_ms):.1f} ms** (runs {min(verify_ms):.1f}–{max(verify_ms):.1f}; of which "
     f"{med(setup_ms):.1f} ms setting up the play screen)"),
    (f"`quorrin --headless --verify` of that game ({frames:,} frames), end to end", "≤ 0.2 s (1/3,000 of play)",
     f"**{med(times):.2f} s**: 1/{play_s / med(times):,.0f} of its playing time; peak RSS {med(rss) / 1024:.1f} MB"),
    ("Play step, recorder on (`bench_replay`, median of the runs' medians)", "no change",
     f"**{med(on):.2f} µs** (runs {min(on):.2f}–{max(on):.2f})"),
    ("Play step, the recorder's frame hook taken away", "—", f"**{med(off):.2f} µs** (runs {min(off):.2f}–{max(off):.2f})"),
]
for mode in ("classic", "challenge", "adventure"):
    games = per_mode.get(mode, [])
    if not games: continue
    per_minute = sum(s for s, _ in games) / (sum(n for _, n in games) / 3600)
    rows.append((f"Replay size per minute of play, {mode.capitalize()} ({len(games)} autoplayed games)", "a few KB",
                 f"**{per_minute / 1024:.2f} KB**"))
rows.append(("Ten-minute Classic replay above: file, its base64url text unpacked, and its link "
             "(`quorrin --link`: raw deflate, base64url, with the page's address)", "fits a link",
             f"**{ten_size / 1024:.1f} KB**, {link:,} characters; link **{ten_link:,} characters**"))
for mode in ("classic", "challenge", "adventure"):
    games = links.get(mode, [])
    if not games: continue
    per_minute = sum(c for c, _ in games) / (sum(n for _, n in games) / 3600)
    longest = max(games, key=lambda g: g[1])
    rows.append((f"Replay link, {mode.capitalize()} ({len(games)} games): characters per minute of play; the longest game",
                 "fits a link", f"**{per_minute:,.0f}** a minute; {longest[1] / 3600:.1f} min in **{longest[0]:,}**"))

table = "\n".join(["| Figure | Goal | Measured |", "|---|---|---|"] + [f"| {a} | {b} | {c} |" for a, b, c in rows])
load = open("/proc/loadavg").read().split()[0]
head = (f"Written by `bench/replay_report.sh` on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} at commit "
        f"{os.environ['COMMIT']} (load average {load} when it ended; other jobs ran beside it). The games are the "
        f"autoplayer's, which presses a button about six times a second: a person's games are smaller.")
block = f"<!-- bench/replay_report.sh -->\n{head}\n\n{table}\n<!-- /bench/replay_report.sh -->"
doc = os.environ["DOC"]
text = open(doc).read()
pattern = re.compile(r"<!-- bench/replay_report.sh -->.*?<!-- /bench/replay_report.sh -->", re.S)
open(doc, "w").write(pattern.sub(lambda _: block, text))
print(table)
PY
