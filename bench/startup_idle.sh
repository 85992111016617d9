#!/usr/bin/env bash
# Start-up (process start to the main window's first paint, with the panel font) as
# a ratio to a bare Qt main window started the same way in the same run, and idle CPU
# of the main window with its timers running, from /proc/<pid>/task/*/schedstat, on
# the offscreen platform. Each figure is printed beside its goal; a miss fails the script.
#   bench/startup_idle.sh [build-dir] [runs] [idle-seconds] [wall AxD, e.g. 2x5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
idle=${3:-20}
wall=${4:-}
exe="$build/ui/panelwright"
bare="$build/bench/bare_window"
[ -x "$exe" ] || { echo "no $exe (build it first)" >&2; exit 1; }
[ -x "$bare" ] || { echo "no $bare (build it first)" >&2; exit 1; }
[ "$idle" -ge 20 ] || { echo "idle window must be at least 20 s" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QT_QPA_PLATFORM=offscreen PANELWRIGHT_HOME="$home/"
# The program folder holds the panel font, as an installation does.
cp -r "$build/ui/Font" "$home/Font"
ratio_goal=3.0
idle_goal_percent=0.25

# A wall size other than the default comes from a configuration file that the
# settings file names, as at a real start.
if [ -n "$wall" ]; then
    across=${wall%x*}
    down=${wall#*x}
    printf '[Display]\r\nX=%s\r\nY=%s\r\n' "$down" "$across" > "$home/wall.vis"
    printf '[File]\r\nFile=%s\r\n' "$home/wall.vis" > "$home/panelwright.ini"
    echo "wall: $across across x $down down"
fi

# Milliseconds from the start of a process to its "shown <ns>" report (CLOCK_REALTIME).
first_paint_ms() {
    local t0 out
    t0=$(date +%s%N)
    out=$("$@" 2>&1 >/dev/null | grep '^shown ' || true)
    [ -n "$out" ] || { echo "no report from $1" >&2; return 1; }
    echo $(( (${out#shown } - t0) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The two in turn, so that a busy moment of the machine falls on both alike.
echo "start-up to the main window's first paint, $runs runs each, in turn with a bare Qt main window:"
pw_ms=()
bare_ms=()
for i in $(seq "$runs"); do
    b=$(first_paint_ms "$bare")
    p=$(PANELWRIGHT_REPORT_SHOWN=1 PANELWRIGHT_QUIT_AFTER_MS=200 first_paint_ms "$exe")
    echo "  run $i: panelwright ${p} ms, bare window ${b} ms"
    pw_ms+=("$p")
    bare_ms+=("$b")
done
pw_median=$(printf '%s\n' "${pw_ms[@]}" | median)
bare_median=$(printf '%s\n' "${bare_ms[@]}" | median)
ratio=$(awk -v p="$pw_median" -v b="$bare_median" 'BEGIN { printf "%.2f", (b > 0 ? p / b : 99) }')
echo "  medians: panelwright ${pw_median} ms, bare window ${bare_median} ms"
echo "start-up ratio to a bare Qt main window: ${ratio} x (goal <= ${ratio_goal} x)"
failed=0
awk -v r="$ratio" -v g="$ratio_goal" 'BEGIN { exit !(r <= g) }' || { echo "  MISSED: start-up"; failed=1; }

# Idle: nanoseconds on a processor of every thread of a process (field 1 of
# /proc/<pid>/task/<tid>/schedstat) over one window of the idle time, after the
# start has settled. Beside the program, at the same time, the bare window with a
# 100 ms timer that does nothing: the floor this machine sets for a window that
# wakes as often as the program's 100 ms tick (shown, not judged).
settle=3
PANELWRIGHT_QUIT_AFTER_MS=$(( (settle + idle + 5) * 1000 )) "$exe" >/dev/null 2>&1 &
pid=$!
"$bare" --idle $(( (settle + idle + 5) * 1000 )) >/dev/null 2>&1 &
bare_pid=$!
sleep "$settle"
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
a=$(cpu_ns "$pid")
ba=$(cpu_ns "$bare_pid")
t0=$(date +%s%N)
sleep "$idle"
b=$(cpu_ns "$pid")
bb=$(cpu_ns "$bare_pid")
t1=$(date +%s%N)
threads=$(ls /proc/"$pid"/task | wc -l)
kill "$bare_pid" 2>/dev/null || true
wait "$pid" || true
wait "$bare_pid" 2>/dev/null || true
percent=$(awk -v d=$((b - a)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * d / t }')
bare_percent=$(awk -v d=$((bb - ba)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * d / t }')
echo "idle CPU: $(( (b - a) / 1000 )) us on a processor over $(( (t1 - t0) / 1000000 )) ms ($threads threads): ${percent} % of one core (goal <= ${idle_goal_percent} %)"
echo "  beside it, a bare Qt window waking every 100 ms: ${bare_percent} % of one core (this machine's floor for a 100 ms tick)"
awk -v p="$percent" -v g="$idle_goal_percent" 'BEGIN { exit !(p <= g) }' || { echo "  MISSED: idle CPU"; failed=1; }
exit $failed
