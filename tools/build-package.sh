#!/usr/bin/env bash
# Builds the Debian package of lendlist, lendlist_<version>_<arch>.deb, in build-package/: an
# optimised program without the tests, packed by CPack from the install rules.
#
#   tools/build-package.sh [BUILD_DIR]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-package}"
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
rm -f lendlist_*.deb
cpack -G DEB >/dev/null
echo "$build/$(echo lendlist_*.deb)"
