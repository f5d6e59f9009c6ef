#!/usr/bin/env bash
# Builds lendlist and starts it in the current folder (where it keeps Data.bvk).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target lendlist
exec "$top/build/lendlist"
