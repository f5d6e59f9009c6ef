#!/usr/bin/env bash
# Builds the Debian package of lendlist, lendlist_<version>_<arch>.deb, in build-package/: an
# optimised program without the tests, built with the hardening flags of Debian's own packages
# (all of them, immediate binding too), packed by CPack from the install rules. The same commit
# gives the same bytes: the files' times in the package are those of the last commit
# (SOURCE_DATE_EPOCH, unless it is set already; outside a git checkout, the date of the
# changelog's last entry), and dpkg-buildflags maps the source folder's path away.
#
#   tools/build-package.sh [BUILD_DIR]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-package}"
"$top/tools/install-deps.sh"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null) ||
        SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' "$top/packaging/changelog.in" |
                                       head -n 1)" +%s)
    export SOURCE_DATE_EPOCH
fi
flags() {
    (cd "$top" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
}
mkdir -p "$build"
build="$(cd "$build" && pwd)"
# The build folder's path is mapped away too (it is in the generated sources' paths and the
# debugging data the build id is taken from), so that any folder gives the same bytes.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS) -ffile-prefix-map=$build=build" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
rm -f lendlist_*.deb
# CPack makes the folders it stages the package in under the builder's umask, and the package
# keeps their modes: under 022 they are 0755, whatever the caller's.
(umask 022 && cpack -G DEB >/dev/null)
echo "$build/$(echo lendlist_*.deb)"
