#!/usr/bin/env bash
# Start-up and idle of the main window, each as a ratio to bare_window (a bare Qt main
# window of the same size with one line of text) measured the same way in the same run,
# on the offscreen platform. Each figure is printed beside its goal; a miss fails the
# script.
#   - Start-up, instructions (callgrind) from the start of the process to its first
#     paint's report: the same on any machine and at any load for one build.
#   - Start-up, wall time from the start to the same report, starts of the two in turn;
#     the ratio of each pair, with its least, median and greatest (the median judged).
#   - Idle, instructions a 100 ms tick over a window of idle seconds after the start.
# Needs valgrind (apt-get install -y valgrind): callgrind and callgrind_control.
#   bench/startup_idle.sh [build-dir] [runs] [idle-seconds] [wall AxD, e.g. 2x5]
#
# Why the yardstick shows text: the program cannot paint without it, and the first text
# a process lays out loads the font database (QFontDatabasePrivate::ensureFontDatabase,
# 34 M instructions here). A bare window without text took 17.7 M instructions to its
# first paint, none of them on fonts; with one label it takes 58.9 M, of which 34.3 M
# load the font database, as in the program (34.5 M of 208.2 M). Counted over the whole
# process the textless window came to 46.6 M only because its exit loads the font
# configuration (27.5 M), which its start never needed. Of the program's count,
# building every page (TForm1::BuildPages) is 112 M.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-15}
idle=${3:-60}
wall=${4:-}
exe="$build/ui/panelwright"
bare="$build/bench/bare_window"
[ -x "$exe" ] || { echo "no $exe (build it first)" >&2; exit 1; }
[ -x "$bare" ] || { echo "no $bare (build it first)" >&2; exit 1; }
[ "$runs" -ge 3 ] || { echo "at least 3 runs" >&2; exit 1; }
# The program's pooled threads end about 30 s after their last task: the window must
# hold their end, which is idle work too.
[ "$idle" -ge 40 ] || { echo "idle window must be at least 40 s" >&2; exit 1; }
for tool in valgrind callgrind_control callgrind_annotate; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is needed (apt-get install -y valgrind)" >&2; exit 1; }
done

work=$(mktemp -d)
home="$work/home"
mkdir "$home"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen PANELWRIGHT_HOME="$home/"
# The program folder holds the panel font, as an installation does.
cp -r "$build/ui/Font" "$home/Font"
startup_goal=3.0
idle_goal=2.0
failed=0
judge() {  # name value goal
    awk -v r="$2" -v g="$3" 'BEGIN { exit !(r <= g) }' || { echo "  MISSED: $1"; failed=1; }
}

# A wall size other than the default comes from a configuration file that the
# settings file names, as at a real start.
if [ -n "$wall" ]; then
    across=${wall%x*}
    down=${wall#*x}
    printf '[Display]\r\nX=%s\r\nY=%s\r\n' "$down" "$across" > "$home/wall.vis"
    printf '[File]\r\nFile=%s\r\n' "$home/wall.vis" > "$home/panelwright.ini"
    echo "wall: $across across x $down down"
fi

# Both report their first paint ("shown <ns>" on standard error) once the paint event
# has been handled, and then quit (the program with PANELWRIGHT_REPORT_SHOWN=quit).
run_exe() { PANELWRIGHT_REPORT_SHOWN=quit PANELWRIGHT_QUIT_AFTER_MS=120000 "$@"; }

# ---- Start-up, instructions to the first paint.
# The report's QCoreApplication::quit() is where counting stops: callgrind writes the
# count so far to <out>.1 on entering it. The quit must come once (one part besides
# the one at exit), or the part would end at some other quit.
count_to_first_paint() {  # out command...
    local out=$1
    shift
    valgrind --tool=callgrind --dump-before='QCoreApplication::quit()' --callgrind-out-file="$out" \
        "$@" >/dev/null 2>"$out.log" || true
    grep -q '^shown ' "$out.log" || { echo "no first paint from $1 under callgrind" >&2; return 1; }
    [ -f "$out.1" ] && [ ! -f "$out.2" ] || { echo "$1 did not quit once, at its report" >&2; return 1; }
    awk '/^summary:/ { print $2 }' "$out.1"
}
inclusive() {  # out-part function: its inclusive instructions, 0 when not called
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
        awk -v f="$2" '!n && index($0, ":" f " [") { n = $1; gsub(",", "", n) } END { print n + 0 }'
}
pw_ir=$(run_exe count_to_first_paint "$work/pw" "$exe")
bare_ir=$(count_to_first_paint "$work/bare" "$bare")
pw_fonts=$(inclusive "$work/pw.1" 'QFontDatabasePrivate::ensureFontDatabase()')
bare_fonts=$(inclusive "$work/bare.1" 'QFontDatabasePrivate::ensureFontDatabase()')
pw_pages=$(inclusive "$work/pw.1" 'TForm1::BuildPages()')
ir_ratio=$(awk -v p="$pw_ir" -v b="$bare_ir" 'BEGIN { printf "%.2f", (b > 0 ? p / b : 99) }')
awk -v p="$pw_ir" -v b="$bare_ir" -v pf="$pw_fonts" -v bf="$bare_fonts" -v pp="$pw_pages" 'BEGIN {
    printf "start-up instructions to the first paint (callgrind):\n"
    printf "  panelwright %.1f M (building the pages %.1f M, the font database %.1f M)\n", p / 1e6, pp / 1e6, pf / 1e6
    printf "  bare window with one label %.1f M (the font database %.1f M)\n", b / 1e6, bf / 1e6 }'
echo "start-up instructions over the bare window's: ${ir_ratio} x (goal <= ${startup_goal} x)"
judge "start-up instructions" "$ir_ratio" "$startup_goal"

# ---- Start-up, wall time to the first paint, the two in turn so that a busy moment
# of the machine falls on both alike.
first_paint_ms() {  # command...: milliseconds from the start to its report (CLOCK_REALTIME)
    local t0 out
    t0=$(date +%s%N)
    out=$("$@" 2>&1 >/dev/null | grep '^shown ' || true)
    [ -n "$out" ] || { echo "no report from $1" >&2; return 1; }
    awk -v s="${out#shown }" -v t="$t0" 'BEGIN { printf "%.1f", (s - t) / 1e6 }'
}
echo "start-up wall time to the first paint, $runs starts each, in turn with the bare window" \
    "(load average $(cut -d' ' -f1-3 /proc/loadavg)):"
ratios=()
for i in $(seq "$runs"); do
    b=$(first_paint_ms "$bare")
    p=$(run_exe first_paint_ms "$exe")
    r=$(awk -v p="$p" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? p / b : 99) }')
    echo "  start $i: panelwright ${p} ms, bare window ${b} ms: ${r} x"
    ratios+=("$r")
done
read -r wall_min wall_median wall_max < <(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END {
    printf "%s %.2f %s\n", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }')
echo "start-up wall time over the bare window's, per pair: least ${wall_min} x, median ${wall_median} x," \
    "greatest ${wall_max} x (goal: median <= ${startup_goal} x)"
judge "start-up wall time" "$wall_median" "$startup_goal"

# ---- Idle: instructions a tick, beside the bare window with a 100 ms timer that does
# nothing, as often as the program's Timer1. Each runs under callgrind; after its first
# paint and a settling pause, callgrind_control dumps (and zeroes) the count, and dumps
# it again $idle seconds later: <out>.2 holds that window alone, without the start and
# the exit, for every thread, those that end inside it too. The ticks are the calls of
# the tick's handler inside the window (TForm1::Timer1Timer, the bare IdleTick), so late
# wake-ups of a loaded machine change neither the count nor the figure.
# Today a program tick spends 18.4 k instructions against the bare window's 4.0 k:
# 13.8 k in Timer1Timer, chiefly TForm1::WallTick (5.5 k, nearly all of it
# TPgConf::LayoutPreview and TPgConf::TickLineAddresses), TForm1::SetOnlineModality
# (2.7 k), TPgText::TickCounterScan (1.2 k), TPgText::TickCounting (0.9 k) and
# TPgCp540::TickPreview (0.6 k); the other 4.5 k are the event loop's wake-up (glib's
# prepare, check and dispatch, Qt's timer activation), what the bare window's whole
# tick costs.
start_idle() {  # out command...: starts it under callgrind, its pid in $started
    local out=$1
    shift
    valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$out" "$@" >/dev/null 2>"$out.log" &
    started=$!
    pids+=("$started")
}
wait_shown() {  # out pid
    local tries=0
    until grep -q '^shown ' "$1.log" 2>/dev/null; do
        kill -0 "$2" 2>/dev/null || { echo "$1: ended before its first paint" >&2; return 1; }
        tries=$((tries + 1))
        [ "$tries" -le 1200 ] || { echo "$1: no first paint within 600 s" >&2; return 1; }
        sleep 0.5
    done
}
dump() {  # out pid part
    timeout 60 callgrind_control --dump "$2" >/dev/null 2>&1 || true
    [ -f "$1.$3" ] || { echo "$1: callgrind wrote no part $3" >&2; return 1; }
}
calls() {  # out-part function: its calls in the part
    awk -v f="cfn=$2" '/^cfn=/ { c = ($0 == f) } /^calls=/ && c { split($1, a, "="); n += a[2] } END { print n + 0 }' "$1"
}
total() { awk '/^summary:/ { print $2 }' "$1"; }
threads() { ls /proc/"$1"/task | wc -l; }

limit=$(( (idle + 900) * 1000 ))  # never waits forever
PANELWRIGHT_REPORT_SHOWN=1 PANELWRIGHT_QUIT_AFTER_MS=$limit start_idle "$work/pwidle" "$exe"
pw_pid=$started
start_idle "$work/bareidle" "$bare" --idle "$limit"
bare_pid=$started
wait_shown "$work/pwidle" "$pw_pid"
wait_shown "$work/bareidle" "$bare_pid"
sleep 2
dump "$work/pwidle" "$pw_pid" 1
dump "$work/bareidle" "$bare_pid" 1
threads_before=$(threads "$pw_pid")
sleep "$idle"
threads_after=$(threads "$pw_pid")
dump "$work/pwidle" "$pw_pid" 2
dump "$work/bareidle" "$bare_pid" 2
kill "$pw_pid" "$bare_pid" 2>/dev/null || true
wait "$pw_pid" "$bare_pid" 2>/dev/null || true
pids=()

pw_ticks=$(calls "$work/pwidle.2" 'TForm1::Timer1Timer()')
bare_ticks=$(calls "$work/bareidle.2" '(anonymous namespace)::IdleTick()')
[ "$pw_ticks" -gt 0 ] && [ "$bare_ticks" -gt 0 ] || { echo "no ticks in the idle window" >&2; exit 1; }
pw_total=$(total "$work/pwidle.2")
bare_total=$(total "$work/bareidle.2")
idle_ratio=$(awk -v p="$pw_total" -v pt="$pw_ticks" -v b="$bare_total" -v bt="$bare_ticks" \
    'BEGIN { printf "%.2f", (p / pt) / (b / bt) }')
echo "idle over ${idle} s (callgrind, the program's threads $threads_before at its start, $threads_after at its end):"
awk -v p="$pw_total" -v pt="$pw_ticks" -v b="$bare_total" -v bt="$bare_ticks" 'BEGIN {
    printf "  panelwright %.1f M instructions in %d ticks: %.1f k a tick\n", p / 1e6, pt, p / pt / 1e3
    printf "  bare window with a 100 ms timer %.1f M in %d ticks: %.1f k a tick\n", b / 1e6, bt, b / bt / 1e3 }'
# Where a tick goes: Timer1Timer's greatest callees, inclusive.
callgrind_annotate --inclusive=yes --tree=calling --threshold=100 "$work/pwidle.2" 2>/dev/null |
    awk -v t="$pw_ticks" -v all="$pw_total" '
        !seen && /\* .*:TForm1::Timer1Timer\(\) \[/ { inside = seen = 1; c = $1; gsub(",", "", c)
            printf "  a tick of the program: Timer1Timer %.1f k (the event loop and the rest %.1f k), chiefly:\n",
                   c / t / 1e3, (all - c) / t / 1e3; next }
        inside && !/^ *[0-9,]+ .*> / { inside = 0 }
        inside && shown < 5 { c = $1; gsub(",", "", c); line = $0
            sub(/^ *[0-9,]+ \([^)]*\) +> +[^:]*:/, "", line); sub(/ \([0-9,]+x\)( \[.*)?$/, "", line)
            printf "    %-48s %5.1f k\n", line, c / t / 1e3; shown++ }'
echo "idle instructions a tick over the bare window's: ${idle_ratio} x (goal <= ${idle_goal} x)"
judge "idle" "$idle_ratio" "$idle_goal"
exit $failed
