"""What the screen reader (Debian's Orca) says when a delete leaves the keyboard focus on the same
row: the focus entry (Book) is selected with Space and deleted with Alt+D, and the entry below it
(Camera) moves up into its row and becomes the focus entry. Prints each key and the speech that
followed it, from Orca's own debug output.

    LENDLIST_PROGRAM=build/lendlist /usr/bin/python3 -B bench/screen_reader/orca_delete_speech.py

Needs what private_orca.py needs (orca, at-spi2-core, the e2e tests' packages); runs its own
D-Bus session, X server and Orca, with no speech synthesiser."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from private_orca import entry_line, speech_after_keys, spoken, with_orca  # noqa: E402

KEYS = ["Down", "space", "alt+d"]


def main():
    def act(x):
        for key in KEYS:
            x.key(key)
            time.sleep(2)

    names = ["Axe", "Book", "Camera", "Drill", "Easel"]
    log = with_orca(b"".join(entry_line(name) for name in names), act, "orca-delete-")
    for key, speech in speech_after_keys(log):
        print(f"{key}: {spoken(speech) or '(silence)'}")


if __name__ == "__main__":
    main()
