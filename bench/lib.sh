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
