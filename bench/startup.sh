#!/bin/bash
# Fixed start-up cost of a run (opening the component dictionary) and the
# whole run on large entries: best of $runs runs of user+sys time, with the
# wall time, peak RSS and minor page faults of the same runs.
#
#   start-up  an input that does not exist, and the small mmCIF entry 1A8O;
#   large     the given entries with -o 2 -l (e.g. the 20,000-residue chains
#             that bench/alignment.sh writes; none given, none run).
#
# Usage: bench/startup.sh PROGRAM DATAROOT [RUNS] [ENTRY...]
#   e.g. bench/startup.sh build-rel/bin/validation build-rel/dataroot 5
# Run it once for the program before a change and once after, back to back.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "$1")
dataroot=$(realpath "$2")
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
entries=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure LABEL ARGS...: the run with the least user+sys time of $runs.
measure() {
    local label=$1 best="" line=""
    shift
    for _ in $(seq "$runs"); do
        rm -rf "$work/run" && mkdir "$work/run"
        (cd "$work/run" && /usr/bin/time -f "%e %U %S %M %R" -o "$work/time.txt" \
            "$program" -path "$dataroot" "$@" >/dev/null 2>&1) || true
        # time(1) puts "Command exited with non-zero status N" before its
        # line when the run fails (a missing input ends with 3).
        read -r wall user sys rss faults < <(tail -n 1 "$work/time.txt")
        local cpu
        cpu=$(echo "$user + $sys" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$cpu < $best" | bc -l)" = 1 ]; then
            best=$cpu
            line=$(printf "%-28s user+sys %6.2f s  wall %6.2f s  peak RSS %7.1f MB  faults %6d" \
                "$label" "$cpu" "$wall" "$(echo "$rss / 1024" | bc -l)" "$faults")
        fi
    done
    echo "$line"
}

measure "start-up (missing input)" -f "$work/no-such-entry.cif"
measure "start-up (1A8O.cif.gz)" -f "$root/tests/data/entries/1A8O.cif.gz"
for e in "${entries[@]}"; do
    measure "$(basename "$e") -o 2 -l" -f "$e" -o 2 -l
done
