#!/bin/bash
# Time and peak memory of whole `validation -l` runs, in steps.
#
# Builds the program and the data root (Release) in build-vbench, then runs
# under /usr/bin/time -v:
#   start-up  the data root loaded and released (an input that does not exist);
#   pdb       a 1 MB PDB entry (2XHE), plain and .gz;
#   mmcif     a 20 MB mmCIF entry (2XHE's atom rows repeated as further
#             models), plain and .gz.
# Each line gives the best wall time of $runs runs and its peak RSS; the step
# a run adds is its time less the start-up line's. Then bench_validation
# times the same two entries in process, step by step (reading, the steps
# after reading, the letter), with the live heap and the peak RSS after
# each step. Last, bench_content_checks gives the letter content checks'
# share of those runs and their growth with the residue count.
#
# Usage: bench/validation_run.sh [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build="$root/build-vbench"
pdb_entry=/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz
cif_entry=/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.cif.gz
target_mb=${1:-20}
runs=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    -DVALIDATION_BENCH=ON >/dev/null
cmake --build "$build" --target validation dataroot bench_validation bench_content_checks -j"$(nproc)" >/dev/null
program="$build/bin/validation"
dataroot="$build/dataroot"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

gzip -dc "$pdb_entry" >"$work/2XHE.pdb"
gzip -c "$work/2XHE.pdb" >"$work/2XHE.pdb.gz"
gzip -dc "$cif_entry" >"$work/entry.cif"

# Head up to the last atom_site name, the atom rows once per model, then the
# tail; each copy carries the next model number.
repeat_atom_site "$work/entry.cif" "$target_mb" "$work/BIG.cif"
gzip -c "$work/BIG.cif" >"$work/BIG.cif.gz"

# One run: best wall time of $runs runs, with its peak RSS.
measure() {
    local label=$1 best="" best_rss=0
    shift
    for run in $(seq $runs); do
        local start end secs rss_kb
        start=$(date +%s.%N)
        (cd "$work/run" && /usr/bin/time -v "$program" -path "$dataroot" "$@" >/dev/null 2>"$work/time.txt") || true
        end=$(date +%s.%N)
        secs=$(echo "$end - $start" | bc -l)
        rss_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
        if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then
            best=$secs
            best_rss=$rss_kb
        fi
    done
    printf "%-34s %7.3f s   peak RSS %7.1f MB\n" "$label" "$best" "$(echo "$best_rss / 1024" | bc -l)"
}

echo "target: start-up under 0.1 s"
measure "start-up" -f "$work/no-such-entry"
measure "pdb 2XHE $(($(stat -c %s "$work/2XHE.pdb") / 1000)) kB" -f "$work/2XHE.pdb" -l
measure "pdb 2XHE .gz" -f "$work/2XHE.pdb.gz" -l
measure "mmcif $(($(stat -c %s "$work/BIG.cif") / 1000000)) MB" -f "$work/BIG.cif" -o 2 -l
measure "mmcif .gz" -f "$work/BIG.cif.gz" -o 2 -l

echo
VALIDATION_BENCH_PDB="$work/2XHE.pdb" VALIDATION_BENCH_CIF="$work/BIG.cif" \
    "$build/bench/bench_validation" --benchmark_counters_tabular=true

# The letter's content checks and residue sections: their share of the
# same runs, and their growth from 5,000 to 50,000 residues.
echo
VALIDATION_BENCH_PDB="$work/2XHE.pdb" VALIDATION_BENCH_CIF="$work/BIG.cif" \
    "$build/bench/bench_content_checks" --benchmark_counters_tabular=true
