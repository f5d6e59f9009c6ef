#!/bin/sh
# --version and --help answer on standard output and end with 0 without a window: no display
# is given, so a program that tried to open one would fail. Nothing is written to the folder.
#
#   command_line_test.sh PROGRAM VERSION
set -eu

program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the program without any display; "$work/out", "$work/err" and the exit code in $code.
run() {
    code=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@" \
        >"$work/out" 2>"$work/err" </dev/null || code=$?
}

for option in --version -v; do
    run "$option"
    [ "$code" -eq 0 ] || fail "$option ended with $code: $(cat "$work/err")"
    [ "$(cat "$work/out")" = "lendlist $version" ] || fail "$option printed: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "$option wrote to standard error: $(cat "$work/err")"
done

for option in --help -h; do
    run "$option"
    [ "$code" -eq 0 ] || fail "$option ended with $code: $(cat "$work/err")"
    for expected in 'Usage: .*lendlist' 'Data.bvk' '--version' '--help'; do
        grep -q -e "$expected" "$work/out" || fail "$option does not mention $expected"
    done
    [ ! -s "$work/err" ] || fail "$option wrote to standard error: $(cat "$work/err")"
done

# Anything else goes on to the window as before (which fails here, with no display), Qt's own
# single-dash options included, though their letters hold an h or a v.
for arguments in -reverse '-platformtheme gtk3' '--no-such-option' 'file.txt'; do
    run $arguments
    [ "$code" -ne 0 ] && [ ! -s "$work/out" ] || fail "$arguments was answered: $(cat "$work/out")"
done

[ -z "$(ls -A "$work" | grep -v -x -e out -e err)" ] || fail "the program wrote into its folder"
echo "command line answered"
