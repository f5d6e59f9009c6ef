#!/usr/bin/env bash
# Builds lendlist and runs every test. With --sanitize, in build-sanitize under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh" --test
# Warnings are errors here (the build itself leaves them warnings). The normal build also
# compiles the benchmarks and the skin generator, whose test checks that it still draws the
# committed pictures byte for byte; the sanitizer build leaves both out, as they add nothing
# there but time.
build="$top/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
         -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DLENDLIST_BENCH=ON -DLENDLIST_BUILD_SKIN_GENERATOR=ON)
if [ "${1:-}" = "--sanitize" ]; then
    build="$top/build-sanitize"
    options=(-DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DLENDLIST_SANITIZE=ON
             -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DLENDLIST_BENCH=OFF -DLENDLIST_BUILD_SKIN_GENERATOR=OFF)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    # Some tests run programs as another user (65534), who may not reach this clone (under a
    # home folder of mode 0700, say): they read a copy that every user can.
    suppressions=$(mktemp /tmp/lendlist-lsan-XXXXXX.supp)
    trap 'rm -f "$suppressions"' EXIT
    cp "$top/tools/lsan.supp" "$suppressions"
    chmod 0644 "$suppressions"
    export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
cmake -S "$top" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
