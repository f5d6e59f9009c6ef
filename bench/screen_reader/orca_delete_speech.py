"""What the screen reader (Debian's Orca) says when a delete leaves the keyboard focus on the same
row: the focus entry (Book) is selected with Space and deleted with Alt+D, and the entry below it
(Camera) moves up into its row and becomes the focus entry. Prints each key and the speech that
followed it, from Orca's own debug output.

    LENDLIST_PROGRAM=build/lendlist /usr/bin/python3 -B bench/screen_reader/orca_delete_speech.py

Needs what orca_list_focus.py needs (orca, at-spi2-core, the e2e tests' packages); runs its own
D-Bus session, X server and Orca, with no speech synthesiser."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from orca_list_focus import entry_line, with_orca  # noqa: E402

KEYS = ["Down", "space", "alt+d"]


def speech_after_keys(log):
    """(key, [speech]) for each key press Orca saw, in order."""
    heard = []
    pressed = False
    with open(log, errors="replace") as output:
        for line in output:
            if "type=ATSPI_KEY_PRESSED_EVENT" in line:
                pressed = True
            elif pressed and "event_string=" in line:
                heard.append((line.split("event_string=", 1)[1].strip(), []))
                pressed = False
            elif "SPEECH OUTPUT" in line and heard:
                heard[-1][1].append(line[18:].strip())
    return heard


def main():
    def act(x):
        for key in KEYS:
            x.key(key)
            time.sleep(2)

    names = ["Axe", "Book", "Camera", "Drill", "Easel"]
    log = with_orca(b"".join(entry_line(name) for name in names), act, "orca-delete-")
    for key, speech in speech_after_keys(log):
        if "Shift" not in key:
            print(f"{key}: {' | '.join(speech) if speech else '(silence)'}")


if __name__ == "__main__":
    main()
