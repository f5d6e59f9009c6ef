#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for SECONDS (default 60) on
# a copy of its seed corpus. Exits non-zero when a run finds a crash; the input that caused it is
# left in build-fuzz/artifacts.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$top/tools/install-deps.sh" --test
build="$top/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DLENDLIST_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target load_fuzzer

corpus="$(mktemp -d)"
# What the saves keep for later merges goes to a folder of the run's own, not the home folder.
state="$(mktemp -d)"
trap 'rm -rf "$corpus" "$state"' EXIT
export XDG_STATE_HOME="$state"
cp "$top/tests/fuzz/corpus/"* "$corpus/"
mkdir -p "$build/artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/tests/fuzz/load_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$corpus"
