#!/bin/sh
# Builds the table-file reader fuzz target with clang and libFuzzer and runs
# it for a while (default 60 s) on the golden fixtures as seed corpus.
#   tests/table/fuzz/run.sh [seconds]
# It works in build-fuzz of the checkout, or in $FUZZ_OUT when set.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=${FUZZ_OUT:-$root/build-fuzz}
mkdir -p "$out/corpus"
cp "$root"/tests/data/odb/*.odb "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root/src" \
    "$here/odb_reader_fuzz.cpp" "$root"/src/core/*.cpp "$root"/src/table/*.cpp -o "$out/odb_reader_fuzz"
cd "$out"
./odb_reader_fuzz -max_total_time="${1:-60}" -max_len=65536 -rss_limit_mb=2048 corpus
