#!/usr/bin/env python3
"""Plays every Adventure level with the autoplayer and writes docs/levels.md and docs/levels.png.

    tools/levelreport/levelreport.py --quorrin build/quorrin [--seeds 20] [--jobs N] [--out docs]

Each run is `quorrin --headless --autoplay adventure:W:L --seed N --data-dir TMP` in a fresh
data folder; the runs go in parallel over the machine's cores. The chart is drawn by
chart.cpp (Cairo), compiled on the fly with the system compiler.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RESULT = re.compile(r"\b(won|lost) score (-?\d+) seconds ([\d.]+) pieces (\d+) stars (\d)\b")
WORLDS = {1: "Amateur", 2: "Pro", 3: "Master"}
BAR_ALL, BAR_FIRST_FIVE = 10, 18  # wins of 20


def read_goals(catalogue):
    """The goal rows of the three worlds, read from the level catalogue's source."""
    text = open(catalogue, encoding="utf-8").read()
    goals = {}
    row = re.compile(r"\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),\s*([\d.]+)f?,\s*(\d+),\s*\w+\s*\},\s*//\s*(\d+)")
    for world, name in ((1, "kAmateurLevels"), (2, "kProLevels"), (3, "kMasterLevels")):
        start = text.index(name)
        end = text.index("};", start)
        for m in row.finditer(text[start:end]):
            three, yellow, seconds, blocks, fall, height, level = m.groups()
            goals[(world, int(level))] = dict(three=int(three), yellow=int(yellow), seconds=int(seconds),
                                               blocks=int(blocks), fall=float(fall), height=int(height))
    return goals


def goal_text(g):
    passmark = g["three"] // 3
    if g["yellow"]:
        limit = "%d s" % g["seconds"] if g["seconds"] else "%d blocks" % g["blocks"]
        return "clear to line %d in %s" % (g["yellow"], limit)
    if g["seconds"]:
        return "%d points in %d s" % (passmark, g["seconds"])
    if g["blocks"]:
        return "%d points in %d blocks" % (passmark, g["blocks"])
    return "free play, %d points" % passmark


def run_one(quorrin, world, level, seed, timeout):
    data = tempfile.mkdtemp(prefix="quorrin-report-")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        out = subprocess.run([quorrin, "--headless", "--autoplay", "adventure:%d:%d" % (world, level),
                              "--seed", str(seed), "--data-dir", data],
                             capture_output=True, text=True, timeout=timeout, env=env)
        m = RESULT.search(out.stdout)
        if not m:
            return (world, level, seed, None, "no result line (exit %d): %s" % (out.returncode, out.stderr[-200:]))
        won, score, seconds, pieces, stars = m.groups()
        return (world, level, seed, dict(won=won == "won", score=int(score), seconds=float(seconds),
                                         pieces=int(pieces), stars=int(stars)), None)
    except subprocess.TimeoutExpired:
        return (world, level, seed, None, "timed out")
    finally:
        shutil.rmtree(data, ignore_errors=True)


def left_over(g, r):
    """Seconds or blocks left at the end of a run, or the seconds played in free play."""
    if g["seconds"]:
        return max(0.0, g["seconds"] - r["seconds"])
    if g["blocks"]:
        return max(0, g["blocks"] - 1 - r["pieces"])
    return r["seconds"]


def margin(g, runs):
    """How far past the goal the median run ends: a fraction."""
    if g["yellow"]:
        limit = g["seconds"] or g["blocks"]
        return statistics.median((left_over(g, r) if r["won"] else 0) for r in runs) / limit
    passmark = max(1, g["three"] // 3)
    return statistics.median(r["score"] for r in runs) / passmark - 1


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--quorrin", required=True, help="the game executable")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--out", default=os.path.join(ROOT, "docs"))
    ap.add_argument("--catalogue", default=os.path.join(ROOT, "src", "progress", "LevelCatalogue.cpp"))
    ap.add_argument("--timeout", type=float, default=300, help="seconds for one run")
    args = ap.parse_args()

    goals = read_goals(args.catalogue)
    if len(goals) != 60:
        sys.exit("levelreport: found %d level rows in %s, expected 60" % (len(goals), args.catalogue))
    os.makedirs(args.out, exist_ok=True)
    chart_tool = os.path.join(tempfile.mkdtemp(prefix="quorrin-chart-"), "levelchart")
    cflags = subprocess.run(["pkg-config", "--cflags", "--libs", "cairo"], capture_output=True, text=True,
                            check=True).stdout.split()
    subprocess.run(["c++", "-O2", "-std=c++17", os.path.join(HERE, "chart.cpp"), "-o", chart_tool] + cflags,
                   check=True)

    started = time.monotonic()
    results, errors = {}, []
    jobs = [(w, l, s) for w in (1, 2, 3) for l in range(1, 21) for s in range(1, args.seeds + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for world, level, seed, r, err in pool.map(lambda j: run_one(args.quorrin, *j, args.timeout), jobs):
            if r is None:
                errors.append("adventure:%d:%d seed %d: %s" % (world, level, seed, err))
            else:
                results.setdefault((world, level), []).append(r)
    wall = time.monotonic() - started
    if errors:
        sys.exit("levelreport: %d runs failed, e.g. %s" % (len(errors), errors[0]))

    lines = ["# Adventure levels, played by the autoplayer", "",
             "Every level played with %d seeds by `quorrin --headless --autoplay adventure:W:L --seed N` "
             "(seeds 1 to %d, a fresh data folder per run), made by `tools/levelreport/levelreport.py`. "
             "The bot presses the play screen's buttons at most 8 times a second and looks one piece ahead "
             "with the preview." % (args.seeds, args.seeds), "",
             "The bar: every level won with at least %d of 20 seeds, the first five levels of each world "
             "with at least %d of 20." % (BAR_ALL, BAR_FIRST_FIVE), "",
             "Left at the end: seconds left (line goals in time), blocks left (block limits), seconds played "
             "(free play); a score goal in time always runs its whole time.", ""]
    chart = []
    below = []
    for world in (1, 2, 3):
        lines += ["## World %d: %s" % (world, WORLDS[world]), "",
                  "| Level | Goal | Fall (s) | Wins of %d | Median score | Median left at the end | Median stars |"
                  % args.seeds, "|---|---|---|---|---|---|---|"]
        for level in range(1, 21):
            g, runs = goals[(world, level)], results[(world, level)]
            wins = sum(r["won"] for r in runs)
            med_score = statistics.median(r["score"] for r in runs)
            if g["seconds"] and not g["yellow"]:
                left = "-"
            elif g["blocks"]:
                left = "%g blocks" % statistics.median(left_over(g, r) for r in runs)
            elif g["seconds"]:
                left = "%.1f s" % statistics.median(left_over(g, r) for r in runs)
            else:
                left = "%.1f s played" % statistics.median(left_over(g, r) for r in runs)
            stars = statistics.median(r["stars"] for r in runs)
            lines.append("| %d | %s | %.1f | %d | %g | %s | %g |" % (level, goal_text(g), g["fall"], wins, med_score,
                                                                     left, stars))
            chart.append("%d %d %d %d %.4f" % (world, level, wins, len(runs), margin(g, runs)))
            need = (BAR_FIRST_FIVE if level <= 5 else BAR_ALL) * args.seeds / 20
            if wins < need:
                below.append("%s %d (%d of %d)" % (WORLDS[world], level, wins, args.seeds))
        lines.append("")
    lines += ["## Summary", "",
              "Levels under the bar: %s." % (", ".join(below) if below else "none"), "",
              "Total wins: %d of %d runs." % (sum(sum(r["won"] for r in v) for v in results.values()), len(jobs)),
              "", "Wall time of this report: %.0f s for %d runs on %d parallel jobs." % (wall, len(jobs), args.jobs),
              "", "![Win rate and median margin per level](levels.png)", ""]
    with open(os.path.join(args.out, "levels.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    data = os.path.join(os.path.dirname(chart_tool), "levels.tsv")
    with open(data, "w") as f:
        f.write("\n".join(chart) + "\n")
    subprocess.run([chart_tool, data, os.path.join(args.out, "levels.png")], check=True)
    shutil.rmtree(os.path.dirname(chart_tool), ignore_errors=True)
    print("levelreport: %d runs in %.0f s on %d jobs; under the bar: %s" %
          (len(jobs), wall, args.jobs, ", ".join(below) if below else "none"))


if __name__ == "__main__":
    main()
