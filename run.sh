#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo store on first run and
# starts the counter (./run.sh) or the back office (./run.sh backdesk).
set -euo pipefail
cd "$(dirname "$0")"
program="${1:-cash}"
case "$program" in
  cash|backdesk) ;;
  *) echo "usage: $0 [cash|backdesk]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
bin=build/bin
if [ ! -f "$bin/db.mdb" ]; then
  "$bin/makedemo" "$bin"
fi
exec "$bin/$program"
