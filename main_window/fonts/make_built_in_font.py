#!/usr/bin/python3
"""Makes the program's built-in fonts from Liberation 2 (Debian's fonts-liberation2): the
same drawings and hinting, kept to the characters of the Windows-1252 code page, which are all
the program ever shows. LendlistMono-Regular.ttf comes from Liberation Mono (the list and the
fields), LendlistSans-Regular.ttf from Liberation Sans (the message box and the fields' menu).
A whole font is five times the size, and the font system reads all of it.

A font cut down is a modified version under the SIL Open Font License, which reserves the names
"Liberation", "Arimo", "Tinos" and "Cousine" for the original: hence the families' own names.
The license (LICENSE-Liberation.txt, Debian's copyright file of all Liberation fonts) goes on
applying to the results.

    /usr/bin/python3 main_window/fonts/make_built_in_font.py \\
        [/usr/share/fonts/truetype/liberation2]

It needs Debian's python3-fonttools. Run again, it writes the same files byte for byte.
"""

import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE_FOLDER = "/usr/share/fonts/truetype/liberation2"
FONTS = ["Mono", "Sans"]  # LiberationMono-Regular.ttf -> LendlistMono-Regular.ttf, ...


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


def make(source, target, renamed):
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
        for old, new in renamed:
            text = text.replace(old, new)
        record.string = text
    font.save(target)
    print(f"wrote {target}: {os.path.getsize(target)} bytes")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else SOURCE_FOLDER
    here = os.path.dirname(os.path.abspath(__file__))
    for kind in FONTS:
        make(os.path.join(folder, f"Liberation{kind}-Regular.ttf"),
             os.path.join(here, f"Lendlist{kind}-Regular.ttf"),
             [(f"Liberation {kind}", f"Lendlist {kind}"),
              (f"Liberation{kind}", f"Lendlist{kind}")])


if __name__ == "__main__":
    main()
