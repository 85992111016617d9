#!/usr/bin/env bash
# Start-up time (process start to the main window's first paint, with the panel
# font) and idle CPU of the main window with its timers running, on the offscreen
# platform. Each figure is printed beside its goal; a miss fails the script.
#   bench/startup_idle.sh [build-dir] [runs] [idle-seconds] [wall AxD, e.g. 2x5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
idle=${3:-10}
wall=${4:-}
exe="$build/ui/panelwright"
[ -x "$exe" ] || { echo "no $exe (build it first)" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QT_QPA_PLATFORM=offscreen PANELWRIGHT_HOME="$home/"
# The program folder holds the panel font, as an installation does.
cp -r "$build/ui/Font" "$home/Font"
startup_goal_ms=500
idle_goal_percent=1.0

# A wall size other than the default comes from a configuration file that the
# settings file names, as at a real start.
if [ -n "$wall" ]; then
    across=${wall%x*}
    down=${wall#*x}
    printf '[Display]\r\nX=%s\r\nY=%s\r\n' "$down" "$across" > "$home/wall.vis"
    printf '[File]\r\nFile=%s\r\n' "$home/wall.vis" > "$home/panelwright.ini"
    echo "wall: $across across x $down down"
fi

# The program prints "shown <ns>" (CLOCK_REALTIME) once the event loop runs
# with the window shown.
echo "start-up to the main window's first paint ($runs runs):"
total=0
best=
for i in $(seq "$runs"); do
    t0=$(date +%s%N)
    out=$(PANELWRIGHT_REPORT_SHOWN=1 PANELWRIGHT_QUIT_AFTER_MS=200 "$exe" 2>&1 >/dev/null | grep '^shown ' || true)
    [ -n "$out" ] || { echo "run $i: no report" >&2; exit 1; }
    ms=$(( (${out#shown } - t0) / 1000000 ))
    echo "  run $i: ${ms} ms"
    total=$((total + ms))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
mean=$((total / runs))
echo "  mean ${mean} ms, best ${best} ms (goal < ${startup_goal_ms} ms)"
failed=0
[ "$mean" -lt "$startup_goal_ms" ] || { echo "  MISSED: start-up"; failed=1; }

# Idle: CPU ticks (utime + stime, fields 14 and 15 of /proc/<pid>/stat) over three
# windows of the idle time, after the start has settled; the median is the figure (one
# window hit by another process on the machine does not move it).
hz=$(getconf CLK_TCK)
PANELWRIGHT_QUIT_AFTER_MS=$(( (3 * idle + 4) * 1000 )) "$exe" >/dev/null 2>&1 &
pid=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
percents=()
for w in 1 2 3; do
    a=$(ticks)
    t0=$(date +%s%N)
    sleep "$idle"
    b=$(ticks)
    t1=$(date +%s%N)
    elapsed_ms=$(( (t1 - t0) / 1000000 ))
    p=$(awk -v d=$((b - a)) -v hz="$hz" -v ms="$elapsed_ms" 'BEGIN { printf "%.2f", 100 * d / hz / (ms / 1000) }')
    echo "  window $w: $((b - a)) ticks over $((elapsed_ms / 1000)) s = ${p} %"
    percents+=("$p")
done
wait "$pid" || true
percent=$(printf '%s\n' "${percents[@]}" | sort -g | sed -n 2p)
echo "idle CPU, median of 3 windows of ${idle} s: ${percent} % of one core (goal < ${idle_goal_percent} %)"
awk -v p="$percent" -v g="$idle_goal_percent" 'BEGIN { exit !(p < g) }' || { echo "  MISSED: idle CPU"; failed=1; }
exit $failed
