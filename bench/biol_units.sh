#!/bin/bash
# Biological units and chain renaming on synthetic entries of 2,000, 4,000
# and 8,000 chains (bench_biol_units): each step and size runs once in a
# process of its own, five times; prints the median CPU time and, when
# valgrind is installed, the instructions the step itself executes
# (callgrind, malloc included). Linear steps take about twice as much for
# twice the chains; the instruction counts show it also on a loaded machine,
# where single calls of a few milliseconds time poorly.
#
# Usage: bench/biol_units.sh [BUILD_DIR]   (default build-bench, Release,
# built here when absent). The record templates come from $VORNROOT, else
# the build's own data root.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
if [ ! -x "$build/bench/bench_biol_units" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
          -DVALIDATION_BENCH=ON >/dev/null
    cmake --build "$build" --target bench_biol_units dataroot -j3 >/dev/null
fi
bench="$build/bench/bench_biol_units"

printf '%-28s %8s %12s %14s\n' step chains median_ms instructions
for step in ReadBiolGenFromCif AssignBiolGenChainIds WriteChainTokens; do
    for n in 2000 4000 8000; do
        times=()
        for run in 1 2 3 4 5; do
            times+=("$("$bench" --benchmark_filter="BM_$step/$n/" --benchmark_format=csv 2>/dev/null |
                       awk -F, '/^"BM_/ {print $4}')")
        done
        median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 3p)
        instructions=-
        if command -v valgrind >/dev/null; then
            instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
                               --toggle-collect="ValidationEntry::$step()" \
                               "$bench" --benchmark_filter="BM_$step/$n/" 2>&1 >/dev/null |
                           sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
        fi
        printf '%-28s %8d %12.3f %14s\n' "$step" "$n" "$median" "$instructions"
    done
done
