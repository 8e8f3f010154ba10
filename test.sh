#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   ./test.sh              the usual build in build/
#   ./test.sh --sanitize   the same under AddressSanitizer and UBSan in build-asan/
set -euo pipefail
cd "$(dirname "$0")"
dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ "${1:-}" == "--sanitize" ]]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHARMACY_SANITIZE=ON)
fi
./scripts/install-deps.sh
cmake -S . -B "$dir" "${flags[@]}"
cmake --build "$dir" -j"$(nproc)"
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
