#!/bin/bash
# Time and peak memory of building component.odb from the whole monomer
# library (Debian's refmac-dictionary), Release build, under /usr/bin/time -v.
#
# Usage: bench/component_build.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-cbench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF >/dev/null
cmake --build "$build" --target databuild -j4 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/time -v "$build/tools/databuild" --source "$root/data" --out "$work" --only components \
    2>"$work/time.txt"
grep "components from" "$work/databuild.log"
awk -F': ' '/Elapsed \(wall clock\)/ { print "wall time: " $2 }
            /Maximum resident set size/ { printf "peak RSS: %.0f MB\n", $2 / 1024 }' "$work/time.txt"
ls -l "$work/data/binary/component.odb" | awk '{ printf "component.odb: %.1f MB\n", $5 / 1e6 }'
echo "target: under 30 s"
