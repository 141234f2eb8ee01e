#!/bin/bash
# Whole runs on residues whose atoms repeat, where every step that looks at
# the atom pairs of one residue would grow with the square of its atoms.
#
# Inputs (written by repeated_atoms.py from biopython's 2XHE):
#   lines N        the first four residues with every ATOM line written N
#                  times in a row (PDB), N = 30 and 60;
#   chains C       the first two residues written as C author chains that
#                  share label_asym_id "A" with label_seq_id ".", so that
#                  each residue holds C copies of its atoms (mmCIF): the
#                  copies 40 A apart on a lattice ("apart"), or all on one
#                  place ("same"), C = 1,250 and 5,000; and the first four
#                  residues as 1,250 chains apart (a chain of more than two
#                  residues draws ribbons in place of bonds).
# Each input runs in full (pictures, no -l) and with -l, under
# /usr/bin/time -v, in an empty folder: best wall time of $RUNS runs, the
# peak RSS, and the bytes of the letter, the error log, the ".ps" and the
# ".wrl" files written.
#
# Usage: [INPUTS="lines30 ..."] [RUNS=n] bench/repeated_atoms.sh [PROGRAM...]
#   The program and its data root are built (Release) in build-rbench;
#   given validation binaries (absolute paths), each runs every input in
#   turn instead, with that data root. INPUTS names the inputs to run (a
#   program that combines every pair of a residue's atoms takes minutes and
#   gigabytes on "same1250" and far more on the inputs of 5,000 chains).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build="$root/build-rbench"
runs=${RUNS:-3}
pdb_entry="$root/tests/data/entries/2XHE.pdb.gz"
cif_entry="$root/tests/data/entries/2XHE.cif.gz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$build" --target validation dataroot -j2 >/dev/null
dataroot="$build/dataroot"
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=("$build/bin/validation")

work_dir
make_input() { python3 "$root/bench/repeated_atoms.py" "$@"; }
make_input lines "$pdb_entry" 30 "$work/lines30.pdb"
make_input lines "$pdb_entry" 60 "$work/lines60.pdb"
make_input chains "$cif_entry" 1250 2 40 "$work/apart1250.cif"
make_input chains "$cif_entry" 1250 2 0 "$work/same1250.cif"
make_input chains "$cif_entry" 5000 2 40 "$work/apart5000.cif"
make_input chains "$cif_entry" 5000 2 0 "$work/same5000.cif"
make_input chains "$cif_entry" 1250 4 40 "$work/apart1250x4.cif"

# bytes of the files of that suffix in the run folder
bytes() {
    find "$work/run" -maxdepth 1 -name "*$1" -printf '%s\n' | awk '{ s += $1 } END { printf "%10d", s }'
}

measure() {
    local program=$1 label=$2
    shift 2
    best_of_runs "$runs" "$program" -path "$dataroot" "$@"
    printf "%-18s %7.2f s %8.1f MB  %s %s %s %s\n" "$label" "$best" "$(echo "$peak / 1024" | bc -l)" \
        "$(bytes .letter)" "$(bytes .err)" "$(bytes .ps)" "$(bytes .wrl)"
}

for program in "${programs[@]}"; do
    echo "$program"
    printf "%-18s %9s %11s  %10s %10s %10s %10s\n" "run" "wall" "peak RSS" "letter" "error log" ".ps" ".wrl"
    for input in ${INPUTS:-lines30 lines60 apart1250 same1250 apart5000 same5000 apart1250x4}; do
        file=$input.cif format=2
        case $input in lines*) file=$input.pdb format=0 ;; esac
        measure "$program" "$input" -f "$work/$file" -o $format
        measure "$program" "$input -l" -f "$work/$file" -o $format -l
    done
done
