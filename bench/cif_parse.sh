#!/bin/bash
# Throughput and peak memory of the CIF reader on a large mmCIF file.
#
# Builds odbtool (Release) in build-cbench2, makes a file of about 50 MB by
# repeating the atom_site rows of a real entry, and runs `odbtool cif` on it
# under /usr/bin/time -v. Prints MB/s of CIF text and the peak resident set
# size, also as a multiple of the file size.
#
# Usage: bench/cif_parse.sh [ENTRY.cif[.gz]] [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-cbench2"
entry=${1:-/usr/share/doc/python-biopython-doc/Tests/PDB/2BEG.cif.gz}
target_mb=${2:-50}
runs=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF >/dev/null
cmake --build "$build" --target odbtool -j4 >/dev/null
odbtool="$build/tools/odbtool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case "$entry" in
    *.gz) gzip -dc "$entry" >"$work/entry.cif" ;;
    *) cp "$entry" "$work/entry.cif" ;;
esac

# Head up to the last atom_site name, the atom rows repeated, then the tail.
awk -v target=$((target_mb * 1000000)) '
    { line[NR] = $0 }
    /^_atom_site\./ { last_name = NR }
    END {
        first = last_name + 1
        for (i = first; i <= NR && line[i] !~ /^(#|loop_|_|data_)/; i++) rowbytes += length(line[i]) + 1
        end = i
        if (rowbytes == 0) { print "no atom_site rows" > "/dev/stderr"; exit 1 }
        for (i = 1; i < first; i++) print line[i]
        copies = int(target / rowbytes) + 1
        for (c = 0; c < copies; c++) for (i = first; i < end; i++) print line[i]
        for (i = end; i <= NR; i++) print line[i]
    }' "$work/entry.cif" >"$work/big.cif"

bytes=$(stat -c %s "$work/big.cif")
echo "file: $(basename "$entry") repeated to $bytes bytes"

# Check once that the big file parses cleanly.
if ! "$odbtool" cif "$work/big.cif" >"$work/listing.txt" 2>"$work/messages.txt"; then
    echo "odbtool cif reported problems:" >&2
    head -5 "$work/messages.txt" >&2
    exit 1
fi
grep -P "\tatom_site\t" "$work/listing.txt" || true

best=""
for run in $(seq $runs); do
    start=$(date +%s.%N)
    /usr/bin/time -v "$odbtool" cif "$work/big.cif" >/dev/null 2>"$work/time.txt"
    end=$(date +%s.%N)
    secs=$(echo "$end - $start" | bc -l)
    rss_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
    printf "run %d: %.3f s, peak RSS %d KB\n" "$run" "$secs" "$rss_kb"
    if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then
        best=$secs
        best_rss=$rss_kb
    fi
done

mbps=$(echo "$bytes / 1000000 / $best" | bc -l)
ratio=$(echo "$best_rss * 1024 / $bytes" | bc -l)
printf "throughput: %.1f MB/s (best of %d; target >= 60)\n" "$mbps" "$runs"
printf "peak RSS: %.1f MB = %.2f x file size (target <= 6)\n" "$(echo "$best_rss / 1024" | bc -l)" "$ratio"
