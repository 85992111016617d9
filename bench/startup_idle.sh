#!/usr/bin/env bash
# Start-up (process start to the main window's first paint, with the panel font) as
# a ratio to a bare Qt main window started the same way in the same run, and idle
# processor time of the main window with its timers running as a ratio to the bare
# window's with the same 100 ms tick, both from /proc/<pid>/task/*/schedstat over the
# same seconds, on the offscreen platform. Ratios of the two measured side by side stay
# put when the machine is loaded; each is printed beside its goal and a miss fails the
# script. With valgrind present (apt-get install -y valgrind), the instructions of each
# start to its first paint are counted too and their ratio shown.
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
idle_ratio_goal=2.0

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

# Instructions from the start to the first paint, where callgrind can count them:
# the same on any machine and at any load for one build (shown, not judged).
if command -v valgrind >/dev/null 2>&1; then
    count_instructions() {
        local out
        out=$(mktemp)
        valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1 || true
        awk '/^(summary|totals):/ { n = $2 } END { print n + 0 }' "$out"
        rm -f "$out"
    }
    pw_ir=$(PANELWRIGHT_REPORT_SHOWN=quit PANELWRIGHT_QUIT_AFTER_MS=60000 count_instructions "$exe")
    bare_ir=$(count_instructions "$bare")
    awk -v p="$pw_ir" -v b="$bare_ir" 'BEGIN {
        printf "start-up instructions to the first paint: panelwright %.1f M, bare window %.1f M: %.2f x\n",
               p / 1e6, b / 1e6, (b > 0 ? p / b : 0) }'
fi

# Idle: nanoseconds on a processor of every thread of a process (field 1 of
# /proc/<pid>/task/<tid>/schedstat) over one window of the idle time, after the
# start has settled. Beside the program, at the same time, the bare window with a
# 100 ms timer that does nothing, as often as the program's 100 ms tick: the program
# is judged by its time over the bare window's, which a loaded machine raises alike.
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
idle_ratio=$(awk -v p=$((b - a)) -v q=$((bb - ba)) 'BEGIN { printf "%.2f", (q > 0 ? p / q : 99) }')
echo "idle over $(( (t1 - t0) / 1000000 )) ms: panelwright $(( (b - a) / 1000 )) us on a processor ($threads threads, ${percent} % of one core),"
echo "  a bare Qt window waking every 100 ms beside it $(( (bb - ba) / 1000 )) us (${bare_percent} %)"
echo "idle processor time over the bare window's: ${idle_ratio} x (goal <= ${idle_ratio_goal} x)"
awk -v r="$idle_ratio" -v g="$idle_ratio_goal" 'BEGIN { exit !(r <= g) }' || { echo "  MISSED: idle"; failed=1; }
exit $failed
