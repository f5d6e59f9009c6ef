#!/bin/sh
# Draws the whole skin with the generator into a scratch folder and compares it with the
# pictures committed under skin/: a change to the drawing code that is not followed by
# regenerated pictures (or a picture edited by hand) fails here.
#   generator_output_test.sh SKIN_GENERATOR SKIN_DIR
set -eu
generator="$1" skin="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

"$generator" --out "$scratch/1x"
"$generator" --scale 2 --out "$scratch/2x"

# diff -r also reports a picture on one side only (a committed one no longer drawn, or a new
# one not committed); the 2x icons are drawn but not committed (see skin/scale-2/.gitignore).
status=0
for folder in main about icon; do
    diff -r "$skin/$folder" "$scratch/1x/$folder" || status=1
done
for folder in main about; do
    diff -r "$skin/scale-2/$folder" "$scratch/2x/$folder" || status=1
done
[ "$status" -eq 0 ] && echo "the generator draws every committed picture byte for byte"
exit "$status"
