#!/bin/bash
# The backbone-geometry step against the whole `validation -l` run.
#
# Builds the program, the data root and bench_backbone_geometry (Release) in
# build-gbench, makes mmCIF entries of about 5, 10 and 20 MB (2XHE's atom
# rows repeated as further models, as in validation_run.sh), times
# `validation -l` on the 20 MB entry (best of $runs runs), then times
# ComputeBackboneGeometry alone on each entry. The step's share of the run is
# its time on the 20 MB entry over the run's; its time per residue should not
# grow with the entry.
#
# Usage: bench/geometry_step.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build="$root/build-gbench"
cif_entry=/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.cif.gz
runs=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    -DVALIDATION_BENCH=ON >/dev/null
cmake --build "$build" --target validation dataroot bench_backbone_geometry -j"${JOBS:-3}" >/dev/null
program="$build/bin/validation"
dataroot="$build/dataroot"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
gzip -dc "$cif_entry" >"$work/entry.cif"

for mb in 5 10 20; do repeat_atom_site "$work/entry.cif" $mb "$work/BIG$mb.cif"; done

best=""
for run in $(seq $runs); do
    start=$(date +%s.%N)
    (cd "$work/run" && "$program" -path "$dataroot" -f "$work/BIG20.cif" -o 2 -l >/dev/null 2>&1) || true
    end=$(date +%s.%N)
    secs=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then best=$secs; fi
done
printf "validation -l, %d MB mmCIF: %.3f s (best of %d)\n" "$(($(stat -c %s "$work/BIG20.cif") / 1000000))" "$best" "$runs"

GEOMETRY_BENCH_FILES="$work/BIG5.cif:$work/BIG10.cif:$work/BIG20.cif" \
    "$build/bench/bench_backbone_geometry" --benchmark_counters_tabular=true | tee "$work/bench.txt"
step=$(awk '/BIG20.cif/ { print $2 }' "$work/bench.txt")
printf "geometry step on the 20 MB entry: %s ms = %.1f%% of the run (target: at most 20%%)\n" \
    "$step" "$(echo "$step / 10 / $best" | bc -l)"
