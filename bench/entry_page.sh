#!/bin/bash
# The entry page of a 20 MB mmCIF entry against the whole run of it.
#
# Builds the program, the data root and bench_entry_page (Release) in
# build-vbench, makes the 20 MB entry as validation_run.sh does (2XHE's atom
# rows repeated as further models), then:
#   bench_entry_page   WriteEntryPage alone (entry read and prepared
#                      beforehand) and the whole run in process;
#   validation         the whole run as a program (best of $runs), and the
#                      same run with -l (no entry page, no plots).
# The page's share is BM_EntryPage over BM_FullRun.
#
# Usage: bench/entry_page.sh [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build="$root/build-vbench"
cif_entry=/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.cif.gz
target_mb=${1:-20}
runs=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    -DVALIDATION_BENCH=ON >/dev/null
cmake --build "$build" --target validation dataroot bench_entry_page -j"${JOBS:-3}" >/dev/null
program="$build/bin/validation"
dataroot="$build/dataroot"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
gzip -dc "$cif_entry" >"$work/entry.cif"

repeat_atom_site "$work/entry.cif" "$target_mb" "$work/BIG.cif"

measure() {
    local label=$1 best=""
    shift
    for run in $(seq $runs); do
        local start end secs
        start=$(date +%s.%N)
        (cd "$work/run" && "$program" -path "$dataroot" "$@" >/dev/null 2>&1) || true
        end=$(date +%s.%N)
        secs=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then best=$secs; fi
    done
    printf "%-34s %7.3f s\n" "$label" "$best"
}

echo "target: the entry page under 5% of the whole run"
measure "mmcif $(($(stat -c %s "$work/BIG.cif") / 1000000)) MB, whole run" -f "$work/BIG.cif" -o 2
measure "mmcif, -l (no page, no plots)" -f "$work/BIG.cif" -o 2 -l
echo
VALIDATION_BENCH_CIF="$work/BIG.cif" "$build/bench/bench_entry_page" --benchmark_counters_tabular=true
