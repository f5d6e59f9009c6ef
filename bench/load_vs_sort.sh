#!/usr/bin/env bash
# Times loading a data file of LINES (default 1,000,000) sample entry lines, in made-up order,
# against GNU sort -f of the same file, both in en_US.UTF-8 and on the same two processors
# (CPUS, taskset -c; GNU sort spreads over every processor it finds), and prints the ratio of
# one run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
lines="${1:-1000000}"
build="$top/build-bench"
"$top/tools/install-deps.sh" --test
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLENDLIST_BENCH=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target sample_data_file load_data_file >/dev/null

if ! locale -a | grep -qix 'en_US\.utf-\?8'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The en_US.UTF-8 locale is missing; as root: localedef -i en_US -f UTF-8 en_US.UTF-8" >&2
        exit 1
    fi
    localedef -i en_US -f UTF-8 en_US.UTF-8
    exec "$0" "$@" # this shell cannot see a locale made after it started
fi
export LC_ALL=en_US.UTF-8
cpus="${CPUS:-$(/usr/bin/python3 -c 'import os; print(*sorted(os.sched_getaffinity(0))[:2], sep=",")')}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/sample_data_file" "$lines" Data.bvk
cat Data.bvk >/dev/null # both read it from the page cache

seconds() { # command...: runs it and prints its wall-clock time
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}
load=$(seconds taskset -c "$cpus" "$build/bench/load_data_file")
sort=$(seconds taskset -c "$cpus" sort -f Data.bvk)
awk -v n="$lines" -v l="$load" -v s="$sort" \
    'BEGIN { printf "%d lines: load %.3f s, sort -f %.3f s, load/sort %.2f\n", n, l, s, l / s }'
