#!/bin/bash
# Costs of the CIF reader and the dictionary check on inputs that grow:
#  - `odbtool check` of CIF files with 10,000, 20,000 and 100,000 data blocks
#    (each like a component: a chem_comp row and a chem_comp_atom loop)
#    against Debian's mmcif_pdbx.dic;
#  - `odbtool cif` of one loop with 100,000 columns and of 100,000 single
#    items of one category (about 1.2 MB each).
# Prints the wall time and the peak resident set size of each run
# (/usr/bin/time -v). A reader linear in its input takes about ten times as
# long for 100,000 blocks as for 10,000.
#
# Usage: bench/scale.sh [ODBTOOL...]
# With several odbtool binaries (say, before and after a change) each input
# is run by each of them in turn, so that they meet the same load. Without
# one, a Release odbtool is built in build-sbench.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dic=/usr/share/libcifpp/mmcif_pdbx.dic
ddl=/usr/share/libcifpp/mmcif_ddl.dic

source "$root/bench/lib.sh"
tools=()
for t in "$@"; do tools+=("$(cd "$(dirname "$t")" && pwd)/$(basename "$t")"); done
if [ ${#tools[@]} -eq 0 ]; then
    release_odbtool "$root/build-sbench"
    tools=("$odbtool")
fi
work_dir
cd "$work"

# blocks N: N data blocks shaped like entries of the component dictionary.
blocks() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) {
            printf "data_C%d\n_chem_comp.id C%d\n_chem_comp.type non-polymer\n_chem_comp.name \"comp %d\"\n", i, i, i
            printf "loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\n_chem_comp_atom.type_symbol\n"
            printf "C%d C1 C\nC%d O1 O\n", i, i
        }
    }'
}
blocks 10000 >blocks10k.cif
blocks 20000 >blocks20k.cif
blocks 100000 >blocks100k.cif
awk 'BEGIN { print "data_wide\nloop_"; for (i = 1; i <= 100000; i++) printf "_w.c%d\n", i
             for (i = 1; i <= 100000; i++) printf "%d\n", i % 10 }' >wide_loop.cif
awk 'BEGIN { print "data_items"; for (i = 1; i <= 100000; i++) printf "_w.c%d %d\n", i, i % 10 }' >single_items.cif

"${tools[0]}" from-dic "$dic" pdbx.odb --ddl "$ddl" 2>/dev/null

# measure LABEL ARGS...: wall time and peak RSS of one run of each odbtool.
measure() {
    local label=$1
    shift
    for i in "${!tools[@]}"; do
        /usr/bin/time -v "${tools[$i]}" "$@" >/dev/null 2>time.txt || {
            echo "$label: failed" >&2
            tail -3 time.txt >&2
        }
        local wall rss
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' time.txt)
        rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
        printf '%-36s odbtool %d %10s   peak RSS %8.1f MB\n' "$label" $((i + 1)) "$wall" "$(echo "$rss / 1024" | bc -l)"
    done
}

for i in "${!tools[@]}"; do echo "odbtool $((i + 1)): ${tools[$i]}"; done
for f in blocks10k blocks20k blocks100k; do
    measure "check $f.cif ($(($(stat -c %s $f.cif) / 1000)) kB)" check pdbx.odb $f.cif
done
measure "cif wide_loop.cif ($(($(stat -c %s wide_loop.cif) / 1000)) kB)" cif wide_loop.cif
measure "cif single_items.cif ($(($(stat -c %s single_items.cif) / 1000)) kB)" cif single_items.cif
