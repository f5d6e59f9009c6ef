#!/bin/sh
# Installs the built program the two ways people do (straight into a prefix, and staged under
# DESTDIR as a package build does) and checks what lands there: the program, its desktop entry
# (valid, and naming the installed program and icon), the icon in every hicolor size, the
# manual page (which man formats without a warning), the software-centre metadata (valid, and
# naming the desktop entry) and the copyright and changelog, with nothing else beside them.
# Neither the installed nor the built program has a run path: the libraries all come from the
# system, and an empty run path entry means the current folder.
#
#   installed_files_test.sh BUILD_DIR [CMAKE]
set -eu

build=$1
cmake=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Width and height from a PNG's header chunk, as "WxH".
png_size() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 1
    set -- $(od -An -tu1 -j16 -N8 "$1")
    echo "$(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 ))x$(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 ))"
}

# A run path in the program's dynamic section, if it has one, is an error.
no_run_path() {
    ! LC_ALL=C readelf -d "$1" | grep -E 'R(UN)?PATH' || fail "$1 has a library run path"
}

check_tree() {
    root=$1
    [ -f "$root/bin/lendlist" ] && [ -x "$root/bin/lendlist" ] || fail "no program $root/bin/lendlist"
    [ "$(od -An -c -N4 "$root/bin/lendlist" | tr -d ' ')" = '177ELF' ] ||
        fail "$root/bin/lendlist is no program"
    ! ldd "$root/bin/lendlist" | grep 'not found' || fail "$root/bin/lendlist misses libraries"
    no_run_path "$root/bin/lendlist"

    id=org.example.tolvar.lendlist
    entry=$root/share/applications/$id.desktop
    [ -f "$entry" ] || fail "no desktop entry $entry"
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
    grep -qx 'Exec=lendlist' "$entry" || fail "$entry does not start the installed program"
    grep -qx "Icon=$id" "$entry" || fail "$entry does not name the installed icon"
    for language in de fr; do
        for key in GenericName Comment Keywords; do
            grep -q "^$key\[$language\]=" "$entry" || fail "$entry has no $key in $language"
        done
    done

    # The version, written once as the project's, reaches every file that tells it.
    version=$("$root/bin/lendlist" --version | sed 's/^lendlist //')
    [ -n "$version" ] || fail "$root/bin/lendlist tells no version"
    gzip -dc "$root/share/doc/lendlist/changelog.gz" | head -n 1 | grep -q "^lendlist ($version)" ||
        fail "the changelog's last entry is not version $version"
    gzip -dc "$root/share/man/man1/lendlist.1.gz" | head -n 1 | grep -q "\"lendlist $version\"" ||
        fail "the manual page is not of version $version"
    grep -q "<release version=\"$version\"" "$root/share/metainfo/$id.metainfo.xml" ||
        fail "the metadata's release is not version $version"

    # MIT for the program; the fonts' paragraphs, without one for packaging the project lacks.
    copyright=$root/share/doc/lendlist/copyright
    grep -qx 'License: Expat' "$copyright" || fail "$copyright grants no MIT (Expat) licence"
    grep -qx 'License: AGPL-3 with Font exception' "$copyright" ||
        fail "$copyright lacks the skin lettering's fonts"
    ! grep -q '^Files: debian/' "$copyright" || fail "$copyright covers a debian/ folder"
    grep -q '<project_license>MIT</project_license>' "$root/share/metainfo/$id.metainfo.xml" ||
        fail "the metadata does not name the MIT licence"

    # The README and the NEWS as the user reads them.
    gzip -dc "$root/share/doc/lendlist/NEWS.gz" | head -n 1 | grep -qx "lendlist $version" ||
        fail "the NEWS does not begin with version $version"
    gzip -dc "$root/share/doc/lendlist/README.md.gz" | grep -q '^## Reporting a bug' ||
        fail "the installed README tells nobody how to report a bug"

    # The manual page tells the whole truth about the files beside Data.bvk and the rescue
    # copies: a plain change of another program is merged, and the last rescue place.
    manual=$(gzip -dc "$root/share/man/man1/lendlist.1.gz")
    echo "$manual" | grep -q 'is merged by the save' ||
        fail "the manual page does not say that another program's change is merged"
    echo "$manual" | grep -q '^\.B TMPDIR' || fail "the manual page leaves out \$TMPDIR"

    page=$root/share/man/man1/lendlist.1.gz
    [ -f "$page" ] || fail "no manual page $page"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
        fail "man cannot format $page"
    [ -z "$warnings" ] || fail "$page has warnings: $warnings"

    metainfo=$root/share/metainfo/$id.metainfo.xml
    [ -f "$metainfo" ] || fail "no software-centre metadata $metainfo"
    # Offline: the addresses in it are checked by their form only, not fetched.
    appstreamcli validate-tree --no-net --pedantic "$root" || fail "$metainfo is not valid"

    expected="bin/lendlist
share/applications/$id.desktop
share/man/man1/lendlist.1.gz
share/metainfo/$id.metainfo.xml
share/doc/lendlist/copyright
share/doc/lendlist/changelog.gz
share/doc/lendlist/README.md.gz
share/doc/lendlist/NEWS.gz"
    for size in 16 22 24 32 48 64 128 256; do
        icon=share/icons/hicolor/${size}x${size}/apps/$id.png
        expected="$expected
$icon"
        [ -f "$root/$icon" ] || fail "no icon $root/$icon"
        [ "$(png_size "$root/$icon")" = "${size}x${size}" ] ||
            fail "$root/$icon is no ${size}x${size} PNG"
    done

    installed=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    [ "$installed" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
        fail "installed files differ from the expected ones:
$installed"
}

no_run_path "$build/lendlist"

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix"

DESTDIR="$work/staged" "$cmake" --install "$build" --prefix /usr >/dev/null
[ -z "$(find "$work/staged" -mindepth 1 -maxdepth 1 ! -name usr)" ] ||
    fail "a staged install wrote outside its prefix"
check_tree "$work/staged/usr"

echo "installed files as expected"
