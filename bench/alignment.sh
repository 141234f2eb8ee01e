#!/bin/bash
# Time and peak memory of whole `validation -l` runs on one long protein
# chain, where aligning the chain with its sequence is the step that grows
# fastest.
#
# Inputs (mmCIF, written here, one chain of N alanine-to-tyrosine residues
# in a seeded random order, backbone atoms N CA C O):
#   noseq N     no sequence records: the sequence is made from the coordinates;
#   gaps N      a sequence scheme of N positions, of which the coordinates
#               lack ten in every thousand (the two sequences differ).
# for N = 20,000 and 40,000. Each line gives the best wall time of $runs runs
# with that run's CPU time (user + system: on a shared machine the steadier
# figure) and peak RSS (/usr/bin/time -v); the alignment's share is the gaps
# line less the noseq line. Then bench_geometry times the chain step alone on
# nucleic-acid chains of 2,600 to 40,000 residues with the heap it holds at
# its peak (heap_peak_MB), and the engine alone with a score that compares
# name texts.
#
# Usage: bench/alignment.sh [PROGRAM...]
#   The program, its data root and bench_geometry are built (Release) in
#   build-abench; given one or more validation binaries (absolute paths),
#   each runs every input in turn instead, with that data root. To compare
#   with an earlier commit, build it elsewhere and pass both binaries.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-abench"
runs=${RUNS:-3}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF -DVALIDATION_BENCH=ON \
    >/dev/null
cmake --build "$build" --target validation dataroot bench_geometry -j2 >/dev/null
dataroot="$build/dataroot"
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=("$build/bin/validation")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

# write_chain N WITH_SEQUENCE OUT
write_chain() {
    python3 - "$1" "$2" "$3" <<'EOF'
import random, sys
n, with_sequence, out = int(sys.argv[1]), sys.argv[2] == "1", sys.argv[3]
names = ["ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
         "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"]
rng = random.Random(20)
seq = [rng.choice(names) for _ in range(n)]
observed = [not with_sequence or i % 1000 < 500 or i % 1000 >= 510 for i in range(n)]
with open(out, "w") as f:
    f.write("data_BIG\n_entry.id BIG\n#\n")
    if with_sequence:
        f.write("loop_\n_entity_poly_seq.entity_id\n_entity_poly_seq.num\n_entity_poly_seq.mon_id\n"
                "_entity_poly_seq.hetero\n")
        for i, name in enumerate(seq):
            f.write(f"1 {i + 1} {name} n\n")
        f.write("#\nloop_\n")
        for item in ["asym_id", "entity_id", "seq_id", "mon_id", "ndb_seq_num", "pdb_seq_num", "auth_seq_num",
                     "pdb_mon_id", "auth_mon_id", "pdb_strand_id", "pdb_ins_code", "hetero"]:
            f.write(f"_pdbx_poly_seq_scheme.{item}\n")
        for i, name in enumerate(seq):
            seen = name if observed[i] else "?"
            f.write(f"A 1 {i + 1} {name} {i + 1} {i + 1} {i + 1 if observed[i] else '?'} {seen} {seen} A . n\n")
        f.write("#\n")
    f.write("loop_\n")
    items = ["group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id",
             "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy",
             "B_iso_or_equiv", "auth_seq_id", "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num"]
    for item in items:
        f.write(f"_atom_site.{item}\n")
    serial = 0
    for i, name in enumerate(seq):
        if not observed[i]:
            continue
        # Rows of 100 residues 3.8 A apart, rows 10 A apart, layers of 100
        # rows: bonded along a row, broken between rows.
        x, y, z = (i % 100) * 3.8, (i // 100 % 100) * 10.0, (i // 10000) * 10.0
        for atom, element, dx, dy in (("N", "N", 0.0, 0.0), ("CA", "C", 1.2, 0.9), ("C", "C", 2.47, 0.0),
                                      ("O", "O", 2.47, -1.23)):
            serial += 1
            f.write(f"ATOM {serial} {element} {atom} . {name} A 1 {i + 1} ? {x + dx:.3f} {y + dy:.3f} {z:.3f} "
                    f"1.00 20.00 {i + 1} {name} A {atom} 1\n")
    f.write("#\n")
EOF
}

# One input with each program: best wall time of $runs runs, with its peak RSS.
measure() {
    local label=$1 file=$2
    for program in "${programs[@]}"; do
        local best="" best_rss=0 best_cpu=0
        for _ in $(seq "$runs"); do
            local start end secs rss_kb cpu
            start=$(date +%s.%N)
            (cd "$work/run" && /usr/bin/time -v "$program" -path "$dataroot" -f "$file" -o 2 -l \
                >/dev/null 2>"$work/time.txt") || true
            end=$(date +%s.%N)
            secs=$(echo "$end - $start" | bc -l)
            rss_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
            cpu=$(awk -F: '/User time|System time/ { t += $2 } END { print t }' "$work/time.txt")
            if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then
                best=$secs
                best_rss=$rss_kb
                best_cpu=$cpu
            fi
        done
        printf "%-16s %7.3f s  (CPU %6.3f s)   peak RSS %8.1f MB   %s\n" "$label" "$best" "$best_cpu" \
            "$(echo "$best_rss / 1024" | bc -l)" "$program"
    done
}

echo "target: a whole run on 20,000 residues (noseq 20000) under 1 s and 150 MB"
for n in 20000 40000; do
    write_chain "$n" 0 "$work/noseq-$n.cif"
    write_chain "$n" 1 "$work/gaps-$n.cif"
    measure "noseq $n" "$work/noseq-$n.cif"
    measure "gaps $n" "$work/gaps-$n.cif"
done

echo
"$build/bench/bench_geometry" --benchmark_filter='Align' --benchmark_counters_tabular=true
