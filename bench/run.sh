#!/usr/bin/env bash
# Runs every benchmark of a build (it builds nothing): each executable bench_*
# in <build>/bench, then bench/startup_idle.sh when present. Prints each one's
# output and exits 1 when any of them fails. bench_graphics and startup_idle.sh
# count instructions with valgrind's callgrind, which the build and the tests do not
# need: apt-get install -y valgrind.
#   bench/run.sh [build-dir]     (default: build)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build=${1:-build}
[ -d "$build/bench" ] || { echo "no $build/bench (build first)" >&2; exit 1; }

command -v valgrind >/dev/null 2>&1 ||
    echo "valgrind is needed for bench_graphics and startup_idle.sh (apt-get install -y valgrind)" >&2

failed=()
run() {
    local name=$1
    shift
    echo "=== $name"
    "$@"
    local rc=$?
    [ "$rc" -eq 0 ] || failed+=("$name (exit $rc)")
    echo
}

found=0
for exe in "$build"/bench/bench_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    found=1
    run "$(basename "$exe")" "$exe"
done
[ "$found" -eq 1 ] || { echo "no bench_* executables in $build/bench" >&2; exit 1; }
if [ -f bench/startup_idle.sh ]; then
    run startup_idle.sh bash bench/startup_idle.sh "$build"
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}"
    exit 1
fi
echo "all benchmarks passed"
