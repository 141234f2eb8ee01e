#!/bin/bash
# Dictionary compliance of the 20 MB mmCIF entry of the mmCIF-input
# benchmark (2XHE's atom rows repeated as further models), side by side with
# gemmi validate on the same file and the dictionary the data root is built
# from.
#
# Builds bench_compliance and the data root (Release) in build-cpbench, then:
#   gemmi validate -d mmcif_pdbx.dic BIG.cif   best wall time of $runs runs,
#                                              also on the entry itself (the
#                                              dictionary read dominates it);
#   bench_compliance                           the check alone (file parsed
#                                              once) and parse + check.
# Target: the check alone at most 0.5 x gemmi's time on the big file.
#
# Usage: bench/compliance.sh [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build="$root/build-cpbench"
cif_entry=/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.cif.gz
dic=/usr/share/libcifpp/mmcif_pdbx.dic
target_mb=${1:-20}
runs=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF \
    -DVALIDATION_BENCH=ON >/dev/null
cmake --build "$build" --target bench_compliance dataroot -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gzip -dc "$cif_entry" >"$work/entry.cif"

# The same file as bench/validation_run.sh: head up to the last atom_site
# name, the atom rows once per model, then the tail.
repeat_atom_site "$work/entry.cif" "$target_mb" "$work/BIG.cif"
echo "input: 2XHE repeated to $(stat -c %s "$work/BIG.cif") bytes"

best_of() {
    local label=$1 best=""
    shift
    for run in $(seq $runs); do
        local start end t
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    printf '%-44s best %.3f s\n' "$label" "$best" >&2
    echo "$best"
}

gemmi_big=$(best_of "gemmi validate -d (20 MB)" gemmi validate -d "$dic" "$work/BIG.cif")
best_of "gemmi validate -d (entry, 1 MB)" gemmi validate -d "$dic" "$work/entry.cif" >/dev/null

COMPLIANCE_BENCH_FILE="$work/BIG.cif" VORNROOT="$build/dataroot" "$build/bench/bench_compliance" \
    --benchmark_format=json >"$work/bench.json" 2>/dev/null
python3 - "$work/bench.json" "$gemmi_big" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
gemmi = float(sys.argv[2])
for b in data["benchmarks"]:
    secs = b["real_time"] / 1000.0
    extra = f'   findings {int(b["findings"])}' if "findings" in b else ""
    print(f'{b["name"]:<44} {secs:.3f} s = {secs / gemmi:.2f} x gemmi{extra}')
PY
