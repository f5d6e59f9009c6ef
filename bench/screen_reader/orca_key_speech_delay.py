"""How long the screen reader (Debian's Orca) takes to speak the entry a key leads to, with a long
list: from each key (Down, Up, End, Home, and a letter of type-to-search) to Orca's first speech
of an entry after it, both times from Orca's own debug output (its key event's time, its
speech's time stamp), so the figure is the program's and Orca's delay together. The target is
0.3 s for each kind of key.

    LENDLIST_PROGRAM=build-bench/lendlist /usr/bin/python3 -B \
        bench/screen_reader/orca_key_speech_delay.py [entries] [rounds] [seconds per key]

The entries read "a-entry 000000" ... with the 26 letters in turn, so that each letter typed
finds another entry. Prints each kind of key's median, lowest and highest over the rounds, and
the load average before and after. Needs what private_orca.py needs."""

import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from private_orca import entry_line, load_average, with_orca  # noqa: E402
import private_orca  # noqa: E402

KINDS = ["End", "Home", "Down", "Up", "letter"]
LETTERS = "mtcwhq"
ENTRY = re.compile(r"[a-z]-entry \d{6}")


def name(number):
    return f"{chr(ord('a') + number % 26)}-entry {number:06}"


def all_speech_delays(log):
    """(key, seconds, speech) for every key press, to the first speech of an entry after it."""
    return private_orca.speech_delays(log, answers=ENTRY.search, counted=lambda key: True)


def main():
    entries = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    wait = float(sys.argv[3]) if len(sys.argv) > 3 else 2
    os.environ.setdefault("LENDLIST_E2E_TIMEOUT", "180")
    before = load_average()

    def act(x):
        for round_number in range(rounds):
            for kind in KINDS:
                x.key(LETTERS[round_number % len(LETTERS)] if kind == "letter" else kind)
                time.sleep(wait)

    log = with_orca(b"".join(entry_line(name(n)) for n in range(entries)), act, "orca-keys-")
    delays = {kind: [] for kind in KINDS}
    for key, delay, _ in all_speech_delays(log):
        kind = key.strip("()")
        delays["letter" if kind in LETTERS else kind].append(delay)
    print(f"{entries} entries, {rounds} rounds, load average {before} before, "
          f"{load_average()} after")
    for kind in KINDS:
        found = delays[kind]
        if found:
            print(f"  {kind:6}: median {statistics.median(found) * 1000:4.0f} ms "
                  f"({min(found) * 1000:.0f} to {max(found) * 1000:.0f} ms, {len(found)} keys)")
        else:
            print(f"  {kind:6}: no speech of an entry heard")
    print(f"(Orca's debug output: {log})")


if __name__ == "__main__":
    main()
