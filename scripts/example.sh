#!/usr/bin/env bash
# Sets up the machine, builds the program and its data root (Release), and
# validates a bundled real entry (1A8O, the HIV capsid C-terminal domain)
# in the folder example-output: the letter, the entry page, the plots and
# the molecular pictures (PostScript pages and VRML worlds).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="$root/build-example"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALIDATION_TESTS=OFF
cmake --build "$build" --target validation dataroot --parallel "$(nproc)"

out="$root/example-output"
mkdir -p "$out"
cd "$out"
# A run that fails still gets its hint below; the script ends with its status.
rm -f 1A8O.letter 2>/dev/null || true  # so that a letter found below is this run's
status=0
"$build/bin/validation" -path "$build/dataroot" -f "$root/tests/data/entries/1A8O.pdb.gz" || status=$?
echo
if [[ -f 1A8O.letter ]]; then
  echo "The letter to the depositor: $out/1A8O.letter"
else
  echo "No letter was written; the reasons are in $out/validation.err."
fi
if [[ $status -ne 0 ]]; then
  echo "The run ended with status $status (the README's table of exit statuses says why);"
  echo "what it could not do is said above and in $out/validation.err."
fi
echo "Other outputs in $out:"
ls -l "$out"
echo
echo "To validate a file of your own (-o gives its format: 0 PDB, the default; 1 ZEB; 2 mmCIF):"
echo "  $build/bin/validation -path $build/dataroot -f FILE.pdb"
echo "  $build/bin/validation -path $build/dataroot -f FILE.cif -o 2"
exit "$status"
