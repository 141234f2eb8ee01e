#!/bin/bash
# The picture model and the PostScript renderer alone, on protein models of
# 2,000 to 64,000 residues (bench_pictures, Release): time, ribbon pieces,
# the document's size and the time per piece, which may grow with the log
# of the piece count (the depth sort) and no faster. Peak memory of the
# whole benchmark process under /usr/bin/time -v.
#
# Usage: bench/pictures_run.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    -DVALIDATION_BENCH=ON >/dev/null
cmake --build "$build" --target dataroot bench_pictures -j2 >/dev/null

VORNROOT=${VORNROOT:-"$build/dataroot"} /usr/bin/time -v "$build/bench/bench_pictures" \
    --benchmark_counters_tabular=true 2>"$build/bench_pictures.time"
grep -E "Maximum resident|Elapsed" "$build/bench_pictures.time"
