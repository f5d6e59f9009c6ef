#!/bin/sh
# Started where no window system can be reached, the program says so in one line on standard
# error and ends with exit code 1: no abort, no core dump, no page of plugin advice, and
# nothing written to its folder. (Where a display can be reached, the end-to-end tests start
# the program on X and on Wayland.)
#
#   no_display_test.sh PROGRAM
set -eu

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the program in an empty folder with the given environment; the exit code in $code.
run() {
    rm -rf "$work/folder" && mkdir "$work/folder"
    code=0
    (cd "$work/folder" && ulimit -c 0 && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE \
        "$@" "$program" >"$work/out" 2>"$work/err" </dev/null) || code=$?
}

# No display at all; a display number no server listens on; a Wayland socket that is not there;
# Qt's choice of several platforms, none of which works.
for setting in "QT_QPA_PLATFORM=xcb" "QT_QPA_PLATFORM=xcb DISPLAY=:65000" \
    "QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=$work WAYLAND_DISPLAY=nothing-here" \
    "QT_QPA_PLATFORM=wayland;xcb XDG_RUNTIME_DIR=$work WAYLAND_DISPLAY=nothing-here"; do
    run $setting
    [ "$code" -eq 1 ] || fail "$setting: exit code $code, not 1: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$setting: not one line on standard error:
$(cat "$work/err")"
    grep -q '^lendlist: ' "$work/err" || fail "$setting: the line does not name the program"
    [ ! -s "$work/out" ] || fail "$setting: wrote to standard output: $(cat "$work/out")"
    [ -z "$(ls -A "$work/folder")" ] ||
        fail "$setting: wrote into its folder: $(ls -A "$work/folder")"
done

echo "no display: one line and exit code 1"
