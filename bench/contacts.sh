#!/bin/bash
# The letter's contact step beside `gemmi contact --maxdist 2.2`, on the same
# files in one run:
#   big.cif    the 20 MB mmCIF entry of bench_mmcif (2XHE's atom rows
#              repeated with new serial numbers, one model, 12 operators);
#   a200k.cif, a400k.cif  synthetic models of 200,000 and 400,000 alanine
#              atoms on a jittered 2.4 A lattice without a cell (the
#              reader's 1000 A P 1 placeholder).
# bench_contacts times FindCloseContacts alone (the entry read once,
# Release build); gemmi's figure is its whole run (reading included), best
# of $runs (RUNS, default 1). structdump --contacts gives our whole run for comparison.
#
# Usage: bench/contacts.sh [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-cbench"
cif_entry=/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.cif.gz
target_mb=${1:-20}
runs=${RUNS:-1}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    -DVALIDATION_BENCH=ON >/dev/null
cmake --build "$build" --target bench_contacts structdump dataroot -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The big entry: the atom_site rows again and again, each with a new id.
gzip -dc "$cif_entry" >"$work/entry.cif"
awk -v target=$((target_mb * 1000000)) '
    { line[NR] = $0 }
    /^_atom_site\./ { last_name = NR; names++; if ($1 == "_atom_site.id") id_col = names }
    END {
        first = last_name + 1
        for (i = first; i <= NR && line[i] !~ /^(#|loop_|_|data_)/; i++) rowbytes += length(line[i]) + 1
        end = i
        for (i = 1; i < first; i++) print line[i]
        serial = 0
        for (written = 0; written < target;)
            for (i = first; i < end; i++) { $0 = line[i]; $id_col = ++serial; print; written += length($0) + 1 }
        for (i = end; i <= NR; i++) print line[i]
    }' "$work/entry.cif" >"$work/big.cif"

# Alanines (N, CA, C, O, CB) filling a 2.4 A lattice, jittered by up to
# 0.25 A, 1,000 residues a chain, without a cell.
synthetic() {
    awk -v n="$1" 'BEGIN {
        srand(11)
        print "data_SYNT"
        print "_exptl.method \"THEORETICAL MODEL\""
        print "loop_"
        split("group_PDB id type_symbol label_atom_id label_alt_id label_comp_id label_asym_id label_entity_id label_seq_id pdbx_PDB_ins_code Cartn_x Cartn_y Cartn_z occupancy B_iso_or_equiv auth_seq_id auth_comp_id auth_asym_id auth_atom_id pdbx_PDB_model_num", items, " ")
        for (k = 1; k <= 20; k++) print "_atom_site." items[k]
        split("N CA C O CB", names, " ")
        split("N C C O C", elements, " ")
        side = int(exp(log(n) / 3)) + 1
        for (i = 0; i < n; i++) {
            x = (i % side) * 2.4 + (rand() - 0.5) * 0.5
            y = (int(i / side) % side) * 2.4 + (rand() - 0.5) * 0.5
            z = int(i / side / side) * 2.4 + (rand() - 0.5) * 0.5
            residue = int(i / 5)
            chain = sprintf("C%d", int(residue / 1000))
            number = residue % 1000 + 1
            a = i % 5 + 1
            printf "ATOM %d %s %s . ALA %s 1 %d ? %.3f %.3f %.3f 1.00 20.00 %d ALA %s %s 1\n", i + 1, elements[a], names[a], chain, number, x, y, z, number, chain, names[a]
        }
    }'
}
synthetic 200000 >"$work/a200k.cif"
synthetic 400000 >"$work/a400k.cif"
ls -l "$work"/*.cif | awk '{ printf "%-12s %6.1f MB\n", $NF, $5 / 1e6 }' | sed "s|$work/||"

best_of() {
    local best=""
    for ((r = 0; r < runs; r++)); do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        best=$(echo "$start $end ${best:-1e9}" | awk '{ t = $2 - $1; print (t < $3 ? t : $3) }')
    done
    echo "$best"
}

echo
echo "whole runs (best of $runs, s): gemmi contact --maxdist 2.2 | structdump --contacts"
for f in big.cif a200k.cif a400k.cif; do
    g=$(best_of gemmi contact --maxdist 2.2 "$work/$f")
    (cd "$work" && s=$(best_of "$build/tools/structdump" --root "$build/dataroot" -o 2 --contacts "$work/$f") &&
        printf "%-10s gemmi %7.2f   structdump %7.2f\n" "$f" "$g" "$s")
done

echo
echo "contact step alone (FindCloseContacts):"
VORNROOT="$build/dataroot" CONTACTS_BENCH_FILES="$work/big.cif $work/a200k.cif $work/a400k.cif" \
    "$build/bench/bench_contacts"
