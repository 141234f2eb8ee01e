#!/bin/bash
# Dictionary reader and conformance check on real data.
#
# Builds odbtool (Release) in build-dbench, then times with /usr/bin/time -v:
#  1. `odbtool from-dic` of Debian's mmcif_pdbx.dic (with mmcif_ddl.dic);
#  2. `odbtool check` of an mmCIF of about 20 MB against the result, made by
#     repeating the atom_site rows of a real entry with fresh atom ids.
# Prints the best wall time of three runs and the peak resident set size.
#
# Usage: bench/dic_check.sh [ENTRY.cif[.gz]] [TARGET_MB]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-dbench"
entry=${1:-/usr/share/doc/python-biopython-doc/Tests/PDB/2BEG.cif.gz}
target_mb=${2:-20}
dic=/usr/share/libcifpp/mmcif_pdbx.dic
ddl=/usr/share/libcifpp/mmcif_ddl.dic
runs=3

source "$root/bench/lib.sh"
release_odbtool "$build"
work_dir
cd "$work"

# best_of LABEL COMMAND...: best wall time and peak RSS over $runs runs.
best_of() {
    local label=$1
    shift
    local best="" rss=0
    for run in $(seq $runs); do
        local start end t r
        start=$(date +%s.%N)
        /usr/bin/time -v "$@" >/dev/null 2>time.txt || true
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        r=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' time.txt)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
        if [ "$r" -gt "$rss" ]; then rss=$r; fi
    done
    printf '%-40s best %.3f s   peak RSS %d MB\n' "$label" "$best" $((rss / 1024))
}

best_of "from-dic mmcif_pdbx.dic ($(($(stat -c %s $dic) / 1000)) kB)" \
    "$odbtool" from-dic "$dic" pdbx.odb --ddl "$ddl"
"$odbtool" from-dic "$dic" pdbx.odb --ddl "$ddl" 2>/dev/null || true

case "$entry" in
    *.gz) gzip -dc "$entry" >entry.cif ;;
    *) cp "$entry" entry.cif ;;
esac

# Head up to the last atom_site name, the atom rows repeated with fresh ids
# (so that the key check sees unique rows), then the tail.
awk -v target=$((target_mb * 1000000)) '
    { line[NR] = $0 }
    /^_atom_site\./ { names++; if ($1 == "_atom_site.id") idcol = names; last_name = NR }
    END {
        first = last_name + 1
        for (i = first; i <= NR && line[i] !~ /^(#|loop_|_|data_)/; i++) rowbytes += length(line[i]) + 1
        end = i
        if (rowbytes == 0 || idcol == 0) { print "no atom_site rows" > "/dev/stderr"; exit 1 }
        for (i = 1; i < first; i++) print line[i]
        copies = int(target / rowbytes) + 1
        id = 0
        for (c = 0; c < copies; c++)
            for (i = first; i < end; i++) {
                n = split(line[i], f, " ")
                f[idcol] = ++id
                out = f[1]
                for (k = 2; k <= n; k++) out = out " " f[k]
                print out
            }
        for (i = end; i <= NR; i++) print line[i]
    }' entry.cif >big.cif

echo "check input: $(basename "$entry") repeated to $(stat -c %s big.cif) bytes, $(grep -c '^ATOM\|^HETATM' big.cif) atom rows"
best_of "check (20 MB mmCIF)" "$odbtool" check pdbx.odb big.cif
rm -f Diagnostics.log
"$odbtool" check pdbx.odb big.cif 2>/dev/null
echo "Diagnostics.log: $(wc -l <Diagnostics.log) lines"
sort Diagnostics.log | sed -E 's/[0-9]+/N/g' | sort | uniq -c | sort -rn | head -5
