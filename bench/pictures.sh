#!/bin/bash
# What the molecular pictures add to a whole run (no -l), in time, peak
# memory and output.
#
# Builds the program and the data root (Release) in build-picbench, then
# runs under /usr/bin/time -v, best wall time of $runs runs, each in an
# empty folder:
#   2XHE (biopython's crystal entry, P 65 2 2: the asymmetric unit and a
#   packing view of 12 operators), with -l and without, and with -s;
#   a 20 MB mmCIF entry (2XHE's atom rows repeated as further models, see
#   repeat_atom_site), with -l and without, and with -s.
# Both entries are protein only, so a full run writes no plots and the data
# root holds no PROCHECK: the full run differs from the -l run by the
# pictures alone (and the empty plot document). Each line gives the wall
# time, the peak resident memory and the bytes of the ".ps", ".wrl", ".gif"
# and ".html" files written; the last column is the peak over the -l run's.
#
# Usage: bench/pictures.sh [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build="$root/build-picbench"
cif_entry=/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.cif.gz
pdb_entry="$root/tests/data/entries/2XHE.pdb.gz"
target_mb=${1:-20}
runs=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$build" --target validation dataroot -j2 >/dev/null
program="$build/bin/validation"
dataroot="$build/dataroot"

work_dir
gzip -dc "$pdb_entry" >"$work/2XHE.pdb"
gzip -dc "$cif_entry" >"$work/entry.cif"
repeat_atom_site "$work/entry.cif" "$target_mb" "$work/BIG.cif"
big_mb=$(($(stat -c %s "$work/BIG.cif") / 1000000))

# bytes of the files of that suffix in the run folder
bytes() {
    find "$work/run" -maxdepth 1 -name "*$1" -printf '%s\n' | awk '{ s += $1; n++ } END { printf "%2d %-4s %10d", n, "'"$1"'", s }'
}

baseline_kb=0
measure() {
    local label=$1
    shift
    best_of_runs "$runs" "$program" -path "$dataroot" "$@"
    case "$label" in *" -l") baseline_kb=$peak ;; esac
    printf "%-22s %7.2f s %8.1f MB  x%.2f   %s  %s  %s  %s\n" "$label" "$best" "$(echo "$peak / 1024" | bc -l)" \
        "$(echo "$peak / $baseline_kb" | bc -l)" "$(bytes .ps)" "$(bytes .wrl)" "$(bytes .gif)" "$(bytes .html)"
}

printf "%-22s %9s %11s %6s   %s\n" "run" "wall" "peak RSS" "vs -l" "outputs (count, suffix, bytes)"
measure "2XHE -l" -f "$work/2XHE.pdb" -l
measure "2XHE" -f "$work/2XHE.pdb"
measure "2XHE -s" -f "$work/2XHE.pdb" -s
measure "mmcif ${big_mb} MB -l" -f "$work/BIG.cif" -o 2 -l
measure "mmcif ${big_mb} MB" -f "$work/BIG.cif" -o 2
measure "mmcif ${big_mb} MB -s" -f "$work/BIG.cif" -o 2 -s
