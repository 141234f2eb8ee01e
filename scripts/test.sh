#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, with warnings as errors (VALIDATION_WERROR=OFF
# in the environment lets a work in progress build), and runs the whole
# test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" --tests

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALIDATION_SANITIZE=ON \
  -DVALIDATION_WERROR="${VALIDATION_WERROR:-ON}"
cmake --build "$build" --parallel "$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The suite gets a TMPDIR of its own: whatever a test leaves in it fails the
# run, also when every test passed.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
status=0
TMPDIR="$tmp" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" || status=$?
if [ -n "$(find "$tmp" -mindepth 1 -print -quit)" ]; then
  echo "test.sh: the tests left files in their TMPDIR ($tmp):" >&2
  # head may close the pipe before find is done.
  find "$tmp" -mindepth 1 | head -n 20 >&2 || true
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
