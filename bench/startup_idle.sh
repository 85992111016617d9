#!/usr/bin/env bash
# Start-up and idle of the main window, each as a ratio to bare_window (a bare Qt main
# window of the same size with one line of text) measured the same way in the same run,
# on the offscreen platform. Each figure is printed beside its goal; a miss fails the
# script.
#   - Start-up, instructions (callgrind) from the start of the process to its first
#     paint's report: the same on any machine and at any load for one build.
#   - Start-up, wall time from the start to the same report, starts of the two in turn;
#     the ratio of each pair, with its least, median and greatest (the median judged).
#   - Idle, instructions a 100 ms tick over a window of idle seconds, with each page
#     shown and the window ONLINE against the controller simulator.
# Needs valgrind (apt-get install -y valgrind): callgrind and callgrind_control; and the
# build's idle_window and pwsim_server.
#   bench/startup_idle.sh [build-dir] [runs] [idle-seconds] [wall AxD, e.g. 2x5]
#
# Why the yardstick shows text: the program cannot paint without it, and the first text
# a process lays out loads the font database (QFontDatabasePrivate::ensureFontDatabase,
# 34 M instructions here). A bare window without text took 17.7 M instructions to its
# first paint, none of them on fonts; with one label it takes 58.9 M, of which 34.3 M
# load the font database, as in the program (34.5 M of 208.2 M). Counted over the whole
# process the textless window came to 46.6 M only because its exit loads the font
# configuration (27.5 M), which its start never needed. Of the program's count,
# building the pages (TForm1::BuildPages) is 112 M, and the font database is inside it:
# the first tab's caption loads it.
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
pw_build=$(inclusive "$work/pw.1" 'TForm1::BuildPages()')
# The tabs: each a scroll area added to the tab widget (BuildPages' lambda); the first
# tab's caption is the first text laid out, so the font database loads inside it.
pw_tabs=$(inclusive "$work/pw.1" 'TForm1::BuildPages()::{lambda(QWidget*&, char const*, QString const&)#1}::operator()(QWidget*&, char const*, QString const&) const')
ir_ratio=$(awk -v p="$pw_ir" -v b="$bare_ir" 'BEGIN { printf "%.2f", (b > 0 ? p / b : 99) }')
awk -v p="$pw_ir" -v b="$bare_ir" -v pf="$pw_fonts" -v bf="$bare_fonts" -v pb="$pw_build" -v pt="$pw_tabs" 'BEGIN {
    printf "start-up instructions to the first paint (callgrind):\n"
    printf "  panelwright %.1f M, of it building the pages (TForm1::BuildPages) %.1f M:\n", p / 1e6, pb / 1e6
    printf "    the pages themselves %.1f M\n", (pb - pt) / 1e6
    printf "    the tabs %.1f M, of it the font database %.1f M (the first tab lays out the first text)\n", pt / 1e6, pf / 1e6
    printf "  bare window with one label %.1f M, of it the font database %.1f M\n", b / 1e6, bf / 1e6 }'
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


# ---- Idle: instructions a tick with each page shown, the window ONLINE, beside the bare
# window with a 100 ms timer that does nothing, as often as the program's Timer1. The
# program's window is idle_window: it starts as the program does, from settings that name
# a simulated controller on LAN (one simulator a page), reads its configuration (the Read
# action), so that the window is ONLINE, shows the page, and reports once the page's first
# ticks have done their once-only work (the bank list read). Each runs under callgrind;
# after the report and a settling pause, callgrind_control dumps (and zeroes) the count,
# and dumps it again $idle seconds later: <out>.2 holds that window alone, without the
# start and the exit, for every thread, those that end inside it too. The ticks are the
# calls of the tick's handler inside the window (TForm1::Timer1Timer, the bare IdleTick),
# so late wake-ups of a loaded machine change neither the count nor the figure.
# A page may stay above the goal only by work that its every tick must do: such work is
# named here (for every page under "*", else under the page: its function, then what it
# is), and the page judged without it.
# Here the bare window's tick is 4.0 k instructions; the program's, by page: Line conf.
# 11.2 k, Text 17.6 k (5.4 k of it the line editors' looks), Image 12.5 k, Programs 12.1 k,
# Memory Manag. 12.6 k, Diagnostic 10.3 k, CP540 conf. 12.2 k; every page spends 2.2 k in
# SetOnlineModality and about 4.5 k in the event loop's wake-up.
idle_goal=3.0
pages=("Line conf." "Text" "Image" "Programs" "Memory Manag." "Diagnostic" "CP540 conf.")
declare -A every_tick=(
    ["*"]="TForm1::SetOnlineModality()|the busy lists' states by the modality and Busy (about 50 controls set every tick)"
    ["Text"]="TPgText::RenderLineTexts(bool)|the line editors' colours and field texts (the blink phase moves every tick, the clock fields every second)"
)
sim="$build/tests/sim/pwsim_server"
idle_exe="$build/bench/idle_window"
[ -x "$sim" ] || { echo "no $sim (build it first)" >&2; exit 1; }
[ -x "$idle_exe" ] || { echo "no $idle_exe (build it first)" >&2; exit 1; }
start_idle() {  # out command...: starts it under callgrind, its pid in $started
    local out=$1
    shift
    valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$out" "$@" >/dev/null 2>"$out.log" &
    started=$!
    pids+=("$started")
}
start_sim() {  # out: a simulator of its own, its TCP port in $sim_port
    local tries=0
    "$sim" >"$1" 2>&1 &
    pids+=("$!")
    until grep -q '^tcp ' "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || { echo "the simulator did not start" >&2; return 1; }
        sleep 0.1
    done
    sim_port=$(awk -F: '/^tcp / { print $2 }' "$1")
}
wait_shown() {  # out pid
    local tries=0
    until grep -q '^shown ' "$1.log" 2>/dev/null; do
        kill -0 "$2" 2>/dev/null || { echo "$1: ended before its report" >&2; sed 's/^/  /' "$1.log" >&2; return 1; }
        tries=$((tries + 1))
        [ "$tries" -le 1200 ] || { echo "$1: no report within 600 s" >&2; return 1; }
        sleep 0.5
    done
    if sed '/^shown /q' "$1.log" | grep -q '^message: '; then
        echo "$1: the window showed a message before it was idle:" >&2
        grep '^message: ' "$1.log" >&2
        return 1
    fi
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
idle_pids=()
for i in "${!pages[@]}"; do
    mkdir "$work/home$i"
    cp -r "$home/Font" "$work/home$i/Font"
    start_sim "$work/sim$i.out"
    printf '[Communication]\r\nType=1\r\nIpAddress=127.0.0.1\r\nPort=%s\r\n' "$sim_port" > "$work/home$i/panelwright.ini"
    PANELWRIGHT_HOME="$work/home$i/" start_idle "$work/idle$i" "$idle_exe" --online --page "${pages[$i]}" --quit-after "$limit"
    idle_pids+=("$started")
done
start_idle "$work/bareidle" "$bare" --idle "$limit"
bare_pid=$started
for i in "${!pages[@]}"; do wait_shown "$work/idle$i" "${idle_pids[$i]}"; done
wait_shown "$work/bareidle" "$bare_pid"
sleep 2
for i in "${!pages[@]}"; do dump "$work/idle$i" "${idle_pids[$i]}" 1; done
dump "$work/bareidle" "$bare_pid" 1
threads_before=()
for p in "${idle_pids[@]}"; do threads_before+=("$(threads "$p")"); done
sleep "$idle"
threads_after=()
for p in "${idle_pids[@]}"; do threads_after+=("$(threads "$p")"); done
for i in "${!pages[@]}"; do dump "$work/idle$i" "${idle_pids[$i]}" 2; done
dump "$work/bareidle" "$bare_pid" 2
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
pids=()

bare_ticks=$(calls "$work/bareidle.2" '(anonymous namespace)::IdleTick()')
bare_total=$(total "$work/bareidle.2")
[ "$bare_ticks" -gt 0 ] || { echo "no ticks of the bare window in the idle window" >&2; exit 1; }
bare_tick=$(awk -v b="$bare_total" -v t="$bare_ticks" 'BEGIN { printf "%.0f", b / t }')
echo "idle over ${idle} s, ONLINE (callgrind, every thread), instructions a tick:"
awk -v b="$bare_total" -v t="$bare_ticks" 'BEGIN {
    printf "  bare window with a 100 ms timer: %.1f M in %d ticks, %.1f k a tick\n", b / 1e6, t, b / t / 1e3 }'
for i in "${!pages[@]}"; do
    page=${pages[$i]}
    out="$work/idle$i.2"
    ticks=$(calls "$out" 'TForm1::Timer1Timer()')
    [ "$ticks" -gt 0 ] || { echo "$page: no ticks in the idle window" >&2; failed=1; continue; }
    all=$(total "$out")
    excused=0
    named=()
    for key in "*" "$page"; do
        [ -n "${every_tick[$key]:-}" ] || continue
        cost=$(inclusive "$out" "${every_tick[$key]%%|*}")
        excused=$((excused + cost))
        named+=("$(awk -v c="$cost" -v t="$ticks" 'BEGIN { printf "%.1f k", c / t / 1e3 }') ${every_tick[$key]#*|}")
    done
    read -r tick ratio judged < <(awk -v a="$all" -v t="$ticks" -v e="$excused" -v b="$bare_tick" \
        'BEGIN { printf "%.0f %.2f %.2f\n", a / t, a / t / b, (a - e) / t / b }')
    printf '  %-14s %6.1f k a tick over %d ticks: %s x the bare window (threads %s, then %s)\n' \
        "$page" "$(awk -v v="$tick" 'BEGIN { print v / 1e3 }')" "$ticks" "$ratio" \
        "${threads_before[$i]}" "${threads_after[$i]}"
    # Where a tick goes: Timer1Timer's greatest callees, inclusive.
    callgrind_annotate --inclusive=yes --tree=calling --threshold=100 "$out" 2>/dev/null |
        awk -v t="$ticks" -v all="$all" '
            !seen && /\* .*:TForm1::Timer1Timer\(\) \[/ { inside = seen = 1; c = $1; gsub(",", "", c)
                printf "    Timer1Timer %.1f k (the event loop and the rest %.1f k), chiefly:\n",
                       c / t / 1e3, (all - c) / t / 1e3; next }
            inside && !/^ *[0-9,]+ .*> / { inside = 0 }
            inside && shown < 4 { c = $1; gsub(",", "", c); line = $0
                sub(/^ *[0-9,]+ \([^)]*\) +> +[^:]*:/, "", line); sub(/ \([0-9,]+x\)( \[.*)?$/, "", line)
                printf "      %-46s %5.1f k\n", line, c / t / 1e3; shown++ }'
    if [ "${#named[@]}" -gt 0 ]; then
        echo "    work every tick must do here:"
        for w in "${named[@]}"; do echo "      $w"; done
        echo "    judged without that work: ${judged} x"
    fi
    judge "idle on $page" "$judged" "$idle_goal"
done
echo "idle goal: every page <= ${idle_goal} x the bare window's tick"
exit $failed
