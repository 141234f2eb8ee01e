#!/bin/bash
# What the plot steps add to a whole run (no -l), in time and output.
#
# Builds the program, the data root and bench_plots (Release) in
# build-pbench, then times under /usr/bin/time, best of $runs runs:
#   1LCD (biopython's DNA-protein NMR entry, PDB) with -l and without;
#   a 20 MB mmCIF entry (2XHE's atom rows repeated as further models) with
#   -l and without.
# The difference of the two lines of an entry is what the steps after the
# letter (the plot document and its plots; the pictures and PROCHECK where
# they are built) add; the size of every ".ps" written is listed. Then
# bench_plots times the plots of a DNA entry in memory, drawn from 1LCD's
# geometry records and from those records repeated 10 and 100 times.
#
# Usage: bench/plots_run.sh [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build="$root/build-pbench"
lcd_entry="$root/tests/data/entries/1LCD.pdb.gz"
cif_entry=/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.cif.gz
target_mb=${1:-20}
runs=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    -DVALIDATION_BENCH=ON >/dev/null
cmake --build "$build" --target validation dataroot bench_plots -j3 >/dev/null
program="$build/bin/validation"
dataroot="$build/dataroot"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

gzip -dc "$lcd_entry" >"$work/1LCD.pdb"
gzip -dc "$cif_entry" >"$work/entry.cif"
# Head up to the last atom_site name, the atom rows once per model, then the
# tail; each copy carries the next model number.
repeat_atom_site "$work/entry.cif" "$target_mb" "$work/BIG.cif"

# Best wall time of $runs runs of the program in an empty folder.
measure() {
    local label=$1 best=""
    shift
    for run in $(seq $runs); do
        rm -rf "$work/run" && mkdir "$work/run"
        local start end secs
        start=$(date +%s.%N)
        (cd "$work/run" && "$program" -path "$dataroot" "$@" >/dev/null 2>&1) || true
        end=$(date +%s.%N)
        secs=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then best=$secs; fi
    done
    local ps_bytes
    ps_bytes=$(find "$work/run" -name '*.ps' -printf '%s\n' | awk '{ s += $1; n++ } END { printf "%d file(s), %d bytes", n, s }')
    printf "%-28s %7.3f s   PostScript: %s\n" "$label" "$best" "$ps_bytes"
}

measure "1LCD -l" -f "$work/1LCD.pdb" -l
measure "1LCD" -f "$work/1LCD.pdb"
measure "1LCD -s" -f "$work/1LCD.pdb" -s
measure "mmcif $(($(stat -c %s "$work/BIG.cif") / 1000000)) MB -l" -f "$work/BIG.cif" -o 2 -l
measure "mmcif $(($(stat -c %s "$work/BIG.cif") / 1000000)) MB" -f "$work/BIG.cif" -o 2

echo
"$build/bench/bench_plots" --benchmark_counters_tabular=true
