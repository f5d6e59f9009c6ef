#!/usr/bin/env bash
# Builds the Debian package of lendlist, lendlist_<version>_<arch>.deb, in build-package/: an
# optimised program without the tests, built with the hardening flags of Debian's own packages
# (all of them, immediate binding too), packed by CPack from the install rules.
#
#   tools/build-package.sh [BUILD_DIR]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-package}"
"$top/tools/install-deps.sh"
flags() {
    (cd "$top" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
rm -f lendlist_*.deb
cpack -G DEB >/dev/null
echo "$build/$(echo lendlist_*.deb)"
