#!/bin/bash
# Time and peak memory of the base-pair listing, `validation -o 3`, as the
# number of base pairs doubles:
#   synthetic  one B-form duplex of 2,500, 5,000 and 10,000 base pairs
#              (tools/duplex/make_duplex.py; bent into a flat spiral by a
#              phased roll so that it fits the coordinate fields of a PDB
#              file, turns 37 A apart);
#   1LCD x N   the DNA duplex of the biopython entry 1LCD (11 base pairs,
#              first model, with its hydrogens) copied N times onto a 50 A
#              grid, about as many base pairs as the synthetic ones.
# Both in a P 1 cell that holds the whole molecule. Each line gives the
# least CPU time (user + system) of $runs runs (RUNS, default 3) with its
# wall time and peak RSS, the CPU time per base pair less the start-up (an
# input that does not exist, the fixed cost of every run) and the number of
# lines listed (pairs and steps). The whole run counts: reading, the steps
# after reading and the analysis. Linear or n log n growth keeps the time
# per base pair about flat (2x the pairs, about 2x the time). With BASELINE
# set to a validation program built without the analysis (its stand-in),
# the same input run by it gives the cost of reading and of the steps after
# it, and the difference the analysis's own CPU time.
#
# Usage: [RUNS=N] [BASELINE=PROGRAM] bench/base_pairs.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bpbench"
entry=/usr/share/doc/python-biopython-doc/Tests/PDB/1LCD.pdb.gz
generator="$root/tools/duplex/make_duplex.py"
runs=${RUNS:-3}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF >/dev/null
cmake --build "$build" --target validation dataroot -j2 >/dev/null
program="$build/bin/validation"
dataroot="$build/dataroot"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

for n in 2500 5000 10000; do
    /usr/bin/python3 "$generator" --pairs "$n" --sequence ACGTTGCA --spiral 150,45 --cell auto \
        --chain-size 5000 "$work/duplex$n.pdb"
done

# The 1LCD duplex (chains B and C of the first model) again and again, each
# copy shifted to the next point of a cubic grid; copies share chain pairs,
# 400 to a pair, residue numbers 20 apart.
gzip -dc "$entry" >"$work/1LCD.pdb"
repeat_duplex() {
    /usr/bin/python3 - "$work/1LCD.pdb" "$1" "$2" <<'EOF'
import sys
source, copies, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
atoms = []
for line in open(source):
    if line.startswith("ENDMDL"):
        break
    if line.startswith("ATOM") and line[21] in "BC":
        atoms.append(line)
side = 1
while side ** 3 < copies:
    side += 1
spacing = 50.0
pairs = [("A", "B"), ("C", "D"), ("E", "F"), ("G", "H"), ("I", "J"), ("K", "L")]
edge = side * spacing + 100.0
with open(out, "w") as f:
    f.write("HEADER    DNA                                     01-JAN-00   XXXX              \n")
    f.write("CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11s%4d\n" % (edge, edge, edge, 90, 90, 90, "P 1", 1))
    serial = 0
    for strand in (0, 1):
        for c in range(copies):
            dx, dy, dz = (c % side) * spacing, (c // side % side) * spacing, (c // side // side) * spacing
            chain = pairs[c // 400][strand]
            for line in atoms:
                if line[21] != "BC"[strand]:
                    continue
                serial += 1
                number = int(line[22:26]) + (c % 400) * 20
                x, y, z = (float(line[30 + 8 * k:38 + 8 * k]) for k in range(3))
                f.write("%s%5d%s%s%4d%s%8.3f%8.3f%8.3f%s" % (line[:6], serial % 100000, line[11:21], chain,
                        number, line[26:30], x + dx + 50, y + dy + 50, z + dz + 50, line[54:]))
            if c % 400 == 399 or c == copies - 1:
                f.write("TER\n")
    f.write("END\n")
EOF
}
for n in 2500 5000 10000; do
    repeat_duplex $(((n + 10) / 11)) "$work/1LCD_$n.pdb"
done

# One input: the run of $runs with the least CPU time (user + system; the
# machine may be shared, wall time is printed too), with its peak RSS; sets
# $best to that CPU time.
measure() {
    local label=$1 pairs=$2 best_rss=0 best_wall=0
    best=""
    shift 2
    for _ in $(seq "$runs"); do
        local start end wall cpu
        start=$(date +%s.%N)
        (cd "$work/run" && /usr/bin/time -v "${run_program:-$program}" -path "$dataroot" "$@" >"$work/out.txt" \
            2>"$work/time.txt") || true
        end=$(date +%s.%N)
        wall=$(echo "$end - $start" | bc -l)
        cpu=$(awk -F: '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt")
        if [ -z "$best" ] || [ "$(echo "$cpu < $best" | bc -l)" = 1 ]; then
            best=$cpu
            best_wall=$wall
            best_rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
        fi
    done
    local listed
    listed=$(grep -c -- '---' "$work/out.txt" || true)
    if [ "$pairs" -gt 0 ]; then
        printf "%-20s cpu %6.2f s  wall %6.2f s  peak RSS %6.1f MB  %6.1f us/pair after start-up  %6d lines\n" \
            "$label" "$best" "$best_wall" "$(echo "$best_rss / 1024" | bc -l)" \
            "$(echo "($best - $startup) * 1000000 / $pairs" | bc -l)" "$listed"
    else
        startup=$best
        printf "%-20s cpu %6.2f s  wall %6.2f s  peak RSS %6.1f MB\n" "$label" "$best" "$best_wall" \
            "$(echo "$best_rss / 1024" | bc -l)"
    fi
}

# The input with the program and, given a BASELINE, with it too; then the
# analysis's share of the run.
measure_pair() {
    local label=$1 pairs=$2 file=$3 with
    measure "$label" "$pairs" -f "$file" -o 3
    [ -n "${BASELINE:-}" ] || return 0
    with=$best
    run_program=$BASELINE measure "  baseline" "$pairs" -f "$file" -o 3
    printf "  analysis           cpu %6.2f s  %6.1f us/pair\n" "$(echo "$with - $best" | bc -l)" \
        "$(echo "($with - $best) * 1000000 / $pairs" | bc -l)"
}

measure "start-up" 0 -f "$work/no-such-entry" -o 3
for n in 2500 5000 10000; do
    measure_pair "synthetic $n bp" "$n" "$work/duplex$n.pdb"
done
for n in 2500 5000 10000; do
    copies=$(((n + 10) / 11))
    measure_pair "1LCD x $copies" $((copies * 11)) "$work/1LCD_$n.pdb"
done
