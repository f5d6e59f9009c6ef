#!/usr/bin/env bash
# Fails when a C++ file is not formatted as .clang-format says (clang-format -i fixes it).
set -euo pipefail
cd "$(dirname "$0")/.."
format="$(command -v clang-format-14 || command -v clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror
