#!/usr/bin/env bash
# Installs the Debian packages that are missing: those of tools/debian-packages.txt, which
# building, running and packing need, and with --test those of tools/debian-packages-test.txt
# too, which the tests add.
#
#   tools/install-deps.sh [--test]
set -euo pipefail
tools="$(dirname "$0")"
lists=("$tools/debian-packages.txt")
case "${1:-}" in
    --test) lists+=("$tools/debian-packages-test.txt") ;;
    "") ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
mapfile -t wanted < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)' | sort -u)
missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
