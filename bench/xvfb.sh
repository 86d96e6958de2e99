# Sourced by the window benchmarks: starts a virtual display of our own on a free number, with
# a scratch folder $work, and stops both on exit. Needs $work_name (the folder's prefix). The
# screen is large enough for a 1080 x 1920 window; $xvfb_pid is the X server's process.
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
work=$(mktemp -d "/tmp/quorrin-$work_name-XXXXXX")
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT INT TERM
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 2048x2048x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display <"$work/displayfd"
export DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
