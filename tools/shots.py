#!/usr/bin/env python3
"""Makes the screenshots of docs/shots/: every screen of the game played headless from a script,
at 720 x 1280 (name.png), at 768 x 1024 (name-4x3.png), on a tall phone of 1080 x 2400
(name-20x9.png) and on a foldable's inner screen of 1768 x 2208 (name-fold.png), with a fixed
seed and a fresh data folder per shot, so that the pictures come out the same on every run.

    tools/shots.py [--game build/quorrin] [--out docs/shots] [--only NAME ...]

The play screen is scaled about its centre on shorter screens (0.76 at 4:3) and stands on the
bottom edge of screens taller than 16:9, so taps on its buttons are given in the layer's points
and moved to where the layer shows them. A shot that
needs a won level checks the audio log for the mission-complete sound and fails otherwise.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SHAPES = [("", 720, 1280), ("-4x3", 768, 1024), ("-20x9", 1080, 2400), ("-fold", 1768, 2208)]


# The shape the screens lay out for: taller than 16:9 as 16:9, wider than 4:3 as 4:3.
def layout_ratio(w, h):
    return min(max(h / w, 4 / 3), 16 / 9)


# How far the play layer is moved down on a screen taller than 16:9: the canvas is as wide as
# the screen, and the play screen stands on the bottom edge, all the extra height above it.
def layer_drop(w, h):
    if h * 9 <= w * 16:
        return 0.0
    return (h * 720 / w - 1280) / 2


# The play layer's scale for a frame shape (the rows of the play screen's aspect table).
def layer_scale(w, h):
    r = layout_ratio(w, h)
    if r >= 1.777:
        return 1.0
    if r >= 1.666:
        return 0.92
    if r >= 1.5:
        return 0.85
    return 0.76


class Script:
    """Lines of the runner's script language, with taps on the play screen's buttons."""

    LEFT, RIGHT, ROTATE, DOWN, DROP = (100, 90), (270, 90), (440, 90), (610, 90), (610, 250)
    MENU = (120, 1120)

    def __init__(self, w, h):
        self.lines = []
        self.scale = layer_scale(w, h)
        self.drop = layer_drop(w, h)
        self.w, self.h = w, h

    def add(self, *lines):
        self.lines.extend(lines)
        return self

    def tap_play(self, point):
        x = 360 + (point[0] - 360) * self.scale
        y = 640 + (point[1] - 640) * self.scale - self.drop
        return self.add("tap %.1f %.1f" % (x, y))

    def piece(self, turns, shift):
        """Turns the falling piece, moves it by shift columns and drops it."""
        for _ in range(turns):
            self.tap_play(self.ROTATE).add("frames 2")
        for _ in range(abs(shift)):
            self.tap_play(self.LEFT if shift < 0 else self.RIGHT).add("frames 2")
        return self.tap_play(self.DROP).add("wait 0.8")

    def first_game(self):
        """The countdown, then the help popup of the first game closed with the back key."""
        return self.add("wait 5", "back", "wait 0.5")


def title_rate_y(w, h):
    """Height of the title's rate button: it rises on shorter screens."""
    r = layout_ratio(w, h)
    if r >= 1.777:
        return 220
    if r >= 1.666:
        return 230
    if r >= 1.5:
        return 280
    return 290


# Each shot: (name, start option or None, seed, builder(script, w, h), must_win).
def shots():
    def title(s, w, h):
        s.add("wait 4")

    def options(s, w, h):
        s.add("wait 4", "tap 360 525", "wait 2")

    def rate(s, w, h):
        s.add("wait 4", "tap 80 %d" % title_rate_y(w, h), "wait 2")

    def exit_popup(s, w, h):
        s.add("wait 4", "back", "wait 2")

    def mode(s, w, h):
        s.add("wait 4", "tap 360 870", "wait 3")

    def world(s, w, h):
        s.add("wait 4", "tap 360 755", "wait 3")

    def levels(s, w, h):
        s.add("wait 4", "tap 360 755", "wait 3", "tap 360 772", "wait 3")

    # A Challenge game a few pieces in, its clock running.
    challenge_moves = [(0, -4), (1, 3), (0, 0), (1, -2), (0, 4), (2, -1)]

    def play(s, w, h):
        s.first_game()
        for turns, shift in challenge_moves:
            s.piece(turns, shift)
        s.add("wait 1.2")

    def pause(s, w, h):
        play(s, w, h)
        s.tap_play(Script.MENU).add("wait 2")

    # Amateur level 7 (down to the yellow line in 20 blocks), won with the second piece.
    def results_won(s, w, h):
        s.first_game()
        s.piece(0, -3).piece(1, 0)
        s.add("wait 8")

    # A Classic game dropped straight down until the well overflows.
    def results_lost(s, w, h):
        s.first_game()
        for _ in range(40):
            s.tap_play(Script.DROP).add("wait 0.4")
        s.add("wait 4")

    return [
        ("title", None, 5, title, False),
        ("options", None, 5, options, False),
        ("rate", None, 5, rate, False),
        ("exit", None, 5, exit_popup, False),
        ("mode", None, 5, mode, False),
        ("world", None, 5, world, False),
        ("levels", None, 5, levels, False),
        ("play", "challenge", 4, play, False),
        ("pause", "challenge", 4, pause, False),
        ("results-won", "adventure:1:7", 1, results_won, True),
        ("results-lost", "classic", 5, results_lost, False),
    ]


def make(game, out, name, start, seed, build, must_win, suffix, w, h):
    work = tempfile.mkdtemp(prefix="quorrin-shots-")
    try:
        script = Script(w, h)
        build(script, w, h)
        target = os.path.join(out, name + suffix + ".png")
        script.add("shot " + os.path.abspath(target))
        path = os.path.join(work, "script.txt")
        with open(path, "w") as f:
            f.write("\n".join(script.lines) + "\n")
        audio = os.path.join(work, "audio.txt")
        args = [game, "--headless", "--script", path, "--size", "%dx%d" % (w, h), "--seed", str(seed),
                "--data-dir", os.path.join(work, "data"), "--audio-log", audio]
        if start:
            args += ["--start", start]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        run = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit("%s%s: the game failed: %s" % (name, suffix, run.stderr.strip()))
        if must_win and "sfx/MissionComplete.ogg" not in open(audio).read():
            sys.exit("%s%s: the level was not won" % (name, suffix))
        print(target)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description="Makes the screenshots of docs/shots/.")
    parser.add_argument("--game", default=os.path.join(ROOT, "build", "quorrin"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "shots"))
    parser.add_argument("--only", nargs="*", default=None, help="names of the shots to make (default: all)")
    a = parser.parse_args()
    if not os.access(a.game, os.X_OK):
        sys.exit("no game at %s: build it first" % a.game)
    os.makedirs(a.out, exist_ok=True)
    for name, start, seed, build, must_win in shots():
        if a.only is not None and name not in a.only:
            continue
        for suffix, w, h in SHAPES:
            make(a.game, a.out, name, start, seed, build, must_win, suffix, w, h)


if __name__ == "__main__":
    main()
