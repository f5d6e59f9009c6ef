"""Checks what the screen reader (Debian's Orca) itself says where a sighted user sees a change:
type-to-search's new selection, an entry's selected state when moving onto it and at
where-am-I, the entry just changed or added after OK, and a program started before Orca. Each
case runs the program and a private Orca afresh (private_orca.py), presses its keys and looks
for the words in what Orca said after the case's last key. Prints each case with what was
heard, and exits 1 when any case misses its words. Too slow for the test suite (some 15 s a
case); the same behaviour is tested there through AT-SPI (tests/e2e/test_assistive_technology).

    LENDLIST_PROGRAM=build/lendlist /usr/bin/python3 -B bench/screen_reader/orca_what_is_heard.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from orca_speech import speech_after_pressing  # noqa: E402
from private_orca import spoken  # noqa: E402

FIVE = ["Axe", "Book", "Camera", "Drill", "Easel"]

# (case, entries, keys, words heard after the last key (all of them), whether the program
# starts before assistive technology is on)
CASES = [
    ("type-to-search tells the new selection", FIVE, ["Down", "space", "Down", "space", "e"],
     ["Easel, Anna", "selected, 2 others deselected"], False),
    ("moving onto an entry tells its selection", FIVE, ["Down", "space", "Down", "Up"],
     ["Book, Anna", "| selected"], False),
    ("moving onto an unselected entry", FIVE, ["Down"], ["Book, Anna", "not selected"], False),
    ("where-am-I tells the selection", FIVE, ["Down", "space", "KP_Enter"],
     ["Book, Anna", "| selected"], False),
    ("a confirmed edit is heard", FIVE, ["Down", "alt+e", "type:Zebra", "alt+o"],
     ["Zebra, Anna"], False),
    ("a confirmed add is heard", FIVE, ["alt+n", "type:Bench", "Return", "type:Bo", "alt+o"],
     ["Bench, Bo, not selected, 1 entry added"], False),
    ("a program started before the screen reader is read", FIVE, ["Down"], ["Book, Anna"],
     True),
]


def run(names, keys, later):
    _, heard = speech_after_pressing(names, keys, later, "orca-heard-")
    return spoken(heard[-1][1]) if heard else ""


def main():
    missed = 0
    for case, names, keys, words, later in CASES:
        said = run(names, keys, later)
        met = all(word in said for word in words)
        missed += not met
        print(f"{'met   ' if met else 'MISSED'} {case}: {said or '(silence)'}")
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
