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
    PYTHONPATH="$top/tests/e2e" /usr/bin/python3 -B - <<'PYTHON'
import os

from PIL import Image

from harness import Program, XServer, skin_picture, wait_for
from layout import (ABOUT_WINDOW_SIZE, BACK_BUTTON, INFO_BUTTON, LIME, MAIN_WINDOW_SIZE,
                    NEW_BUTTON, centre)

OUT = os.path.join(os.environ["LENDLIST_TOP"], "docs", "screenshots")
DATA = b"".join(b"%-35s %-15s\r\n" % (thing, person) for thing, person in [
    (b"Garden ladder", b"Jonas Weller"),
    (b"Lawn mower", b"Mrs. Okafor"),
    (b"Mountain bike", b"Tilda"),
    (b"Power drill", b"Karim"),
    (b"The Left Hand of Darkness", b"Lena Marsh"),
    (b"Tent, 3 persons", b"Jonas Weller"),
])
# Opaque everywhere but where the skin has the colour key.
ALPHA = Image.frombytes("L", MAIN_WINDOW_SIZE, bytes(
    0 if pixel == LIME else 255 for pixel in skin_picture("main/background.gif").getdata()))


def grab(x, window):
    """The main window's area, once two looks in a row agree (painting is done), with the
    colour-key corners transparent."""
    last = [None]

    def settled():
        now = x.connection.screenshot(*window.at(0, 0), *MAIN_WINDOW_SIZE)
        same, last[0] = last[0] is not None and now.tobytes() == last[0].tobytes(), now
        return same and now
    shown = wait_for(settled, "the screen to settle", interval=0.3)
    shown.putalpha(ALPHA)
    return shown


def save(name, picture):
    picture.save(os.path.join(OUT, name), compress_level=9)
    print("wrote", os.path.join("docs", "screenshots", name))


with XServer() as x, Program(x, data=DATA) as program:
    window = program.main_window()
    away = (5, 5)  # off the window, so that no button is lit
    x.move(away)
    save("main.png", grab(x, window))

    x.click(window.at(*centre(NEW_BUTTON)))
    x.type("Camping stove")
    x.key("Return")
    x.type("Ruth")
    x.move(away)
    save("editor.png", grab(x, window))
    x.click(window.at(*centre(BACK_BUTTON)))

    x.click(window.at(*centre(INFO_BUTTON)))
    program.wait_for_window(lambda w: w.size() == ABOUT_WINDOW_SIZE, "the about window")
    x.move(away)
    save("about.png", grab(x, window))
PYTHON
