#!/usr/bin/env bash
# Builds lendlist and starts it in the current folder (where it keeps Data.bvk).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh"
# A new build folder leaves the tests out, whose packages running does not need; one that
# tools/test.sh set up keeps them.
options=()
[ -f "$top/build/CMakeCache.txt" ] || options=(-DBUILD_TESTING=OFF)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" \
    >/dev/null
cmake --build "$top/build" --target lendlist
exec "$top/build/lendlist"
