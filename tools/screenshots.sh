#!/usr/bin/env bash
# Takes the README's screenshots from the real program in a private X server (through the
# end-to-end harness in tests/e2e): docs/screenshots/main.png (a few entries), editor.png (the
# editor open, both fields typed into) and about.png (the about window over the main window).
# The colour-key corners come out transparent, as they show on a desktop.
#
#   tools/screenshots.sh [PROGRAM]     (default: builds build/lendlist)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-}"
if [[ -z "$program" ]]; then
    cmake -S "$top" -B "$top/build" -G Ninja >/dev/null
    cmake --build "$top/build" --target lendlist
    program="$top/build/lendlist"
fi
mkdir -p "$top/docs/screenshots"

LENDLIST_PROGRAM="$(realpath "$program")" LENDLIST_TOP="$top" \
    PYTHONPATH="$top/tests/e2e" python3 -B - <<'PYTHON'
import os
import struct
import zlib

from gif_reader import read_gif
from harness import Program, XServer, wait_for

TOP = os.environ["LENDLIST_TOP"]
OUT = os.path.join(TOP, "docs", "screenshots")
DATA = b"".join(b"%-35s %-15s\r\n" % (thing, person) for thing, person in [
    (b"Garden ladder", b"Jonas Weller"),
    (b"Lawn mower", b"Mrs. Okafor"),
    (b"Mountain bike", b"Tilda"),
    (b"Power drill", b"Karim"),
    (b"The Left Hand of Darkness", b"Lena Marsh"),
    (b"Tent, 3 persons", b"Jonas Weller"),
])
LIME = (0, 255, 0)
_, _, SKIN = read_gif(os.path.join(TOP, "skin", "main", "background.gif"))
WIDTH, HEIGHT = 673, 214


def write_png(path, width, height, rows):
    """rows: one bytes object of RGBA pixels per row."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def grab(x, window):
    """The main window's area as RGBA rows, once two looks in a row agree (painting is done),
    with the colour-key corners transparent."""
    def pixels():
        image = x.connection.screenshot(*window.at(0, 0), WIDTH, HEIGHT)
        return [image.pixel(i % WIDTH, i // WIDTH) for i in range(WIDTH * HEIGHT)]
    last = [None]

    def settled():
        now = pixels()
        same, last[0] = now == last[0], now
        return same and now
    shown = wait_for(settled, "the screen to settle", interval=0.3)
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for i in range(y * WIDTH, (y + 1) * WIDTH):
            row += bytes(shown[i]) + (b"\0" if SKIN[i] == LIME else b"\xff")
        rows.append(bytes(row))
    return rows


def save(name, rows):
    write_png(os.path.join(OUT, name), WIDTH, HEIGHT, rows)
    print("wrote", os.path.join("docs", "screenshots", name))


with XServer() as x, Program(x, data=DATA) as program:
    window = program.main_window()
    away = (5, 5)  # off the window, so that no button is lit
    x.move(away)
    save("main.png", grab(x, window))

    x.click(window.at(250, 188))  # NEW
    x.type("Camping stove")
    x.key("Return")
    x.type("Ruth")
    x.move(away)
    save("editor.png", grab(x, window))
    x.click(window.at(333, 188))  # BACK

    x.click(window.at(609, 28))  # i
    program.wait_for_window(lambda w: w.size() == (371, 185), "the about window")
    x.move(away)
    save("about.png", grab(x, window))
PYTHON
