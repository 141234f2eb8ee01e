#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the example run need;
# with --tests also those only the tests use (GNU parallel, which the README's
# recipe for many machines runs on and the program itself never needs).
# Idempotent: packages already present are skipped.
set -euo pipefail

case "${1:-}" in
  "" | --tests) ;;
  *) echo "usage: bash scripts/setup.sh [--tests]" >&2; exit 1 ;;
esac

packages=(
  cmake ninja-build g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  flex bison
  gzip ncompress time zlib1g-dev
  libcifpp-data libccp4-data refmac-dictionary python-biopython-doc
  ghostscript netpbm gemmi python3 python3-gemmi tidy
  view3dscene
)
if [[ "${1:-}" == --tests ]]; then
  packages+=(parallel)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi
