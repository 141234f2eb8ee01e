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

source "$root/bench/lib.sh"
release_odbtool "$build"
work_dir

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

# One configuration: best wall time of $runs runs, with its peak RSS.
measure() {
    local label=$1 tunables=$2 best="" best_rss=0
    for run in $(seq $runs); do
        local start end secs rss_kb
        start=$(date +%s.%N)
        GLIBC_TUNABLES=$tunables /usr/bin/time -v "$odbtool" cif "$work/big.cif" >/dev/null 2>"$work/time.txt"
        end=$(date +%s.%N)
        secs=$(echo "$end - $start" | bc -l)
        rss_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
        if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then
            best=$secs
            best_rss=$rss_kb
        fi
    done
    printf "%-28s %6.1f MB/s (best of %d, %.2f s)   peak RSS %6.1f MB = %.2f x file size\n" "$label" \
        "$(echo "$bytes / 1000000 / $best" | bc -l)" "$runs" "$best" "$(echo "$best_rss / 1024" | bc -l)" \
        "$(echo "$best_rss * 1024 / $bytes" | bc -l)"
}

echo "targets: >= 60 MB/s, peak RSS <= 6 x file size"
measure "default malloc:" ""
# Freed blocks kept for reuse and the heap on huge pages: shows how much of
# the time goes to first-touch page faults on this machine.
measure "malloc keeping memory:" \
    "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4294967295:glibc.malloc.trim_threshold=4294967295"
