#!/usr/bin/env bash
# Builds the Debian package as tools/build-package.sh does, twice, and checks that both builds
# gave the same bytes (given an existing build folder, packs it twice), checks the package with
# lintian, installs it into this machine, checks the installed licence and menu entry, starts
# the installed program under a private X server from a fresh folder, closes it politely and
# checks the Data.bvk it wrote, then removes the package again and checks that none of its
# files is left. Needs root (or sudo) for apt-get, and a machine where lendlist is not
# installed otherwise.
#
#   tools/package-check.sh [BUILD_DIR]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh" --test
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Both builds date their files alike, even should a commit come in between.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct); then
    export SOURCE_DATE_EPOCH
fi
first=$(mktemp -d)
trap 'rm -rf "$first"' EXIT
if [ $# -eq 0 ]; then
    # Once in another folder under a umask that gives others nothing, once in the usual one
    # under the usual umask: the same bytes.
    (umask 077 && "$top/tools/build-package.sh" "$first/build" >/dev/null)
    cp "$first"/build/lendlist_*.deb "$first/"
    rm -rf "$first/build"
    build="$top/build-package"
    rm -rf "$build"
    (umask 022 && "$top/tools/build-package.sh" "$build" >/dev/null)
else
    build="$(cd "$1" && pwd)"
    (cd "$build" && rm -f lendlist_*.deb && umask 022 && cpack -G DEB >/dev/null)
    cp "$build"/lendlist_*.deb "$first/"
    sleep 1 # a time stamp in the package would differ now
fi

# Nothing of the package on the machine: never known to dpkg, or removed without a trace.
absent() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Status}' lendlist 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ]
}
absent || fail "lendlist is installed already; remove it first"

cd "$build"
if [ $# -ne 0 ]; then
    rm -f lendlist_*.deb
    (umask 022 && cpack -G DEB >/dev/null)
fi
packages=(lendlist_*_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made no single package"
package=${packages[0]}
echo "package: $package, $(stat -c %s "$package") bytes"
cmp "$first/$package" "$package" || fail "two builds of the same source gave different packages"
rm -rf "$first"
trap - EXIT
echo "two builds gave the same bytes"
dpkg-deb --contents "$package"
# Every folder open to every user, every file readable by them.
! dpkg-deb --contents "$package" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' | grep . ||
    fail "folders of the package are not 0755"
! dpkg-deb --contents "$package" | awk '$1 ~ /^-/ && $1 !~ /^-r..r..r../' | grep . ||
    fail "files of the package are not readable by every user"

# Errors fail the check; what lintian still says (warnings, notes) is shown.
lintian --fail-on error --display-info "$package"

mapfile -t files < <(dpkg-deb --contents "$package" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
remove() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq lendlist >/dev/null
}
trap remove EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$package" >/dev/null
[ "$(command -v lendlist)" = /usr/bin/lendlist ] || fail "the installed program is not on the PATH"
lendlist --version

# The licence and the menu entry as installed: MIT for the program, and the entry in German and
# French too.
copyright=/usr/share/doc/lendlist/copyright
grep -qx 'License: Expat' "$copyright" || fail "$copyright grants no MIT (Expat) licence"
entry=/usr/share/applications/org.example.tolvar.lendlist.desktop
for language in de fr; do
    grep -q "^Comment\[$language\]=" "$entry" || fail "$entry has no comment in $language"
done

# Qt's Wayland platform suggested, for the program on a Wayland compositor.
dpkg-deb --field "$package" Suggests | grep -qw qt6-wayland || fail "qt6-wayland is not suggested"
for document in README.md.gz NEWS.gz; do
    [ -f "/usr/share/doc/lendlist/$document" ] || fail "the package carries no $document"
done

# The installed program, through the end-to-end harness: a fresh folder, a private Xvfb, a close
# request as a window manager's close button sends it, and the bytes of Data.bvk afterwards.
(cd "$top/tests/e2e" && LENDLIST_PROGRAM=/usr/bin/lendlist /usr/bin/python3 -B -m unittest \
    test_start_close.StartAndClose.test_close_writes_the_lines_sorted_with_crlf)

trap - EXIT
remove
absent || fail "lendlist is still known to dpkg after its removal"
for file in "${files[@]}"; do
    [ ! -e "$file" ] || fail "$file is left after the package was removed"
done
echo "the package builds, passes lintian, installs, runs and is removed without a trace"
