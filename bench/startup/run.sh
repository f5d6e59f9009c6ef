#!/usr/bin/env bash
# Builds lendlist and the bare window in Release and prints how their start compares: time to
# the first painted frame and peak memory against the bare window, start with a large data
# file against GNU sort -f of it, and the close (which saves) against cp + sync of the file.
#   bench/startup/run.sh [BUILD_FOLDER] [-- options of measure.py]
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$top/build-bench}"
shift || true
[ "${1:-}" = "--" ] && shift

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLENDLIST_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target lendlist bare_window sample_data_file >/dev/null

if ! locale -a | grep -qix 'en_US\.utf-\?8'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The en_US.UTF-8 locale is missing; as root: localedef -i en_US -f UTF-8 en_US.UTF-8" >&2
        exit 1
    fi
    localedef -i en_US -f UTF-8 en_US.UTF-8
fi

exec /usr/bin/python3 -B "$top/bench/startup/measure.py" --program "$build/lendlist" \
    --bare "$build/bench/startup/bare_window" --sample-data-file "$build/bench/sample_data_file" "$@"
