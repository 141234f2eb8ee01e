#!/bin/bash
# Speed and peak memory of PDB text input into the structure model.
#
# Builds structdump (Release) in build-tbench, makes a PDB file of about
# TARGET_MB by repeating the model of a biopython NMR entry under new MODEL
# numbers, and runs `structdump -o 0` on it under /usr/bin/time. The start-up
# (filter library) is measured on a one-line file and taken off. Prints the
# best of three runs: MB/s of PDB text and the peak resident set size, also
# as a multiple of the file size.
#
# Usage: bench/text_input.sh [ENTRY.pdb[.gz]] [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tbench"
entry=${1:-/usr/share/doc/python-biopython-doc/Tests/PDB/2BEG.pdb.gz}
target_mb=${2:-50}
runs=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF >/dev/null
cmake --build "$build" --target structdump dataroot -j4 >/dev/null
structdump="$build/tools/structdump"
data_root="$build/dataroot"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case "$entry" in
    *.gz) gzip -dc -- "$entry" >"$work/entry.pdb" ;;
    *) cp -- "$entry" "$work/entry.pdb" ;;
esac

# The header, the first model repeated until the target size, END.
awk -v target=$((target_mb * 1000000)) '
    /^MODEL/ { inside = 1; next }
    /^ENDMDL/ { if (inside) done = 1; inside = 0; next }
    /^(ATOM|HETATM|ANISOU|TER)/ && !seen_model && !inside { body = body $0 "\n"; next }
    inside && !done { body = body $0 "\n"; next }
    !done && !inside { print; next }
    END {
        if (body == "") { print "no model in the entry" > "/dev/stderr"; exit 1 }
        for (n = 1; size < target; n++) { printf "MODEL     %4d\n%sENDMDL\n", n, body; size += length(body) }
        print "END"
    }' "$work/entry.pdb" >"$work/big.pdb"
echo "HEADER    START-UP ONLY" >"$work/startup.pdb"

bytes=$(stat -c %s "$work/big.pdb")
best_run=""
best_startup=""
for _ in $(seq $runs); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$structdump" --root "$data_root" "$work/big.pdb" >"$work/out"
    read -r seconds kb <"$work/time"
    if [[ -z "$best_run" ]] || awk -v a="$seconds" -v b="${best_run%% *}" 'BEGIN { exit !(a < b) }'; then
        best_run="$seconds $kb"
    fi
    /usr/bin/time -f "%e" -o "$work/time" "$structdump" --root "$data_root" "$work/startup.pdb" >/dev/null 2>&1 || true
    read -r startup <"$work/time"
    if [[ -z "$best_startup" ]] || awk -v a="$startup" -v b="$best_startup" 'BEGIN { exit !(a < b) }'; then
        best_startup="$startup"
    fi
done
read -r seconds kb <<<"$best_run"
head -2 "$work/out"
awk -v bytes="$bytes" -v s="$seconds" -v st="$best_startup" -v kb="$kb" 'BEGIN {
    mb = bytes / 1e6
    printf "file %.1f MB; run %.2f s, start-up %.2f s; input %.1f MB/s\n", mb, s, st, mb / (s - st)
    printf "peak memory %.0f MB = %.1f x the file\n", kb / 1024, kb * 1024 / bytes
}'
