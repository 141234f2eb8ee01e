# Shared by the benchmark scripts (sourced, not run).

# release_odbtool BUILD_DIR: builds odbtool (Release, no tests) in BUILD_DIR
# and sets $odbtool to it.
release_odbtool() {
    local root build=$1
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF >/dev/null
    cmake --build "$build" --target odbtool -j4 >/dev/null
    odbtool="$build/tools/odbtool"
}

# work_dir: a new temporary folder in $work, removed when the script ends.
work_dir() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

# repeat_atom_site IN.cif TARGET_MB OUT.cif: the entry with its atom_site rows
# repeated, each copy as the next model, until the file reaches TARGET_MB
# megabytes; the head up to the last atom_site name and the tail stay once.
repeat_atom_site() {
    local in=$1 target_mb=$2 out=$3
    awk -v target=$((target_mb * 1000000)) '
        { line[NR] = $0 }
        /^_atom_site\./ { last_name = NR; names++; if ($1 == "_atom_site.pdbx_PDB_model_num") model_col = names }
        END {
            first = last_name + 1
            for (i = first; i <= NR && line[i] !~ /^(#|loop_|_|data_)/; i++) rowbytes += length(line[i]) + 1
            end = i
            if (rowbytes == 0 || model_col == 0) { print "no atom_site rows" > "/dev/stderr"; exit 1 }
            for (i = 1; i < first; i++) print line[i]
            copies = int(target / rowbytes) + 1
            for (c = 1; c <= copies; c++)
                for (i = first; i < end; i++) { $0 = line[i]; $model_col = c; print }
            for (i = end; i <= NR; i++) print line[i]
        }' "$in" >"$out"
}

# best_of_runs RUNS COMMAND...: runs COMMAND RUNS times, each in a new empty
# $work/run (its output dropped, its failure tolerated), under
# /usr/bin/time -v; sets $best to the best wall time in seconds and $peak to
# the largest peak RSS in kB.
best_of_runs() {
    local runs=$1 secs kb
    shift
    best="" peak=0
    for _ in $(seq "$runs"); do
        rm -rf "$work/run" && mkdir "$work/run"
        (cd "$work/run" && /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1) || true
        secs=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
        kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then best=$secs; fi
        if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
    done
}
