#!/usr/bin/python3
"""Makes the program's built-in font, LendlistMono-Regular.ttf, from Liberation Mono 2 (Debian's
fonts-liberation2): the same drawings and hinting, kept to the characters of the Windows-1252
code page, which are all the program ever shows. The whole font is five times the size, and the
font system reads all of it at every start.

A font cut down is a modified version under the SIL Open Font License, which reserves the names
"Liberation", "Arimo", "Tinos" and "Cousine" for the original: hence the family's own name. The
license (LICENSE-LiberationMono.txt) goes on applying to the result.

    /usr/bin/python3 main_window/fonts/make_built_in_font.py \\
        [/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf]

It needs Debian's python3-fonttools. Run again, it writes the same file byte for byte.
"""

import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"
TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "LendlistMono-Regular.ttf")
RENAMED = [("Liberation Mono", "Lendlist Mono"), ("LiberationMono", "LendlistMono")]


def code_page_characters():
    """Every character a Windows-1252 byte stands for (the five unassigned bytes stand for
    C1 controls, which no font draws)."""
    characters = set()
    for byte in range(0x20, 0x100):
        try:
            characters.add(ord(bytes([byte]).decode("cp1252")))
        except UnicodeDecodeError:
            pass
    return characters


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True  # a missing character shows as a box, as before
    options.recalc_timestamp = False  # the same file at every run
    font = TTFont(source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=code_page_characters())
    subsetter.subset(font)
    for record in font["name"].names:
        text = record.toUnicode()
        for old, new in RENAMED:
            text = text.replace(old, new)
        record.string = text
    font.save(TARGET)
    print(f"wrote {TARGET}: {os.path.getsize(TARGET)} bytes")


if __name__ == "__main__":
    main()
