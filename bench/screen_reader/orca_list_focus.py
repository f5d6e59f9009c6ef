"""How long the screen reader (Debian's Orca) is silent when the entry list takes the keyboard
focus, with a long list: the time from the key that gives the focus back to the list (Alt+B,
back from the editor that the edit command opened) to Orca's first speech of the list or its
focus entry. Both times come from Orca's own debug output (its key event's time, its speech's
time stamp), so the figure is Orca's own delay.

    LENDLIST_PROGRAM=build/lendlist /usr/bin/python3 -B bench/screen_reader/orca_list_focus.py \
        [entries] [rounds] [seconds per round]

Needs orca and at-spi2-core (besides the e2e tests' packages); runs its own D-Bus session, X
server and Orca (private_orca.py: it ends only what it started), with Orca's own settings in a
temporary folder, and no speech synthesiser: Orca's debug output is the speech. Prints each round's delay and the median. A round waits a
fixed time for the speech (give more where Orca is slow)."""

import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from private_orca import entry_line, spoken_at, with_orca  # noqa: E402


def delays_in(log):
    """(delay in seconds, speech) for each release of B: to the first speech after it that
    tells the list or one of its entries."""
    delays = []
    released = None
    key = None
    with open(log, errors="replace") as output:
        for line in output:
            if "type=ATSPI_KEY_RELEASED_EVENT" in line:
                key = "release"
            elif key == "release" and "event_string=(b)" in line:
                key = "b"
            elif key == "b" and line.strip().startswith("time="):
                released = float(line.strip()[len("time="):])
                key = None
            elif released and "SPEECH OUTPUT" in line and re.search(
                    r"Entries|Object \d", line):
                delays.append((spoken_at(line, released) - released, line[18:].strip()))
                released = None
    return delays


def main():
    entries = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    wait = float(sys.argv[3]) if len(sys.argv) > 3 else 3
    os.environ.setdefault("LENDLIST_E2E_TIMEOUT", "120")

    def act(x):
        for _ in range(rounds):
            x.key("alt+e")  # the editor borrows the keyboard from the list
            time.sleep(2)
            x.key("alt+b")  # back: the list takes the keyboard focus again
            time.sleep(wait)

    log = with_orca(b"".join(entry_line(f"Object {n:06}") for n in range(entries)), act,
                    "orca-bench-")
    delays = delays_in(log)
    for delay, speech in delays:
        print(f"{delay * 1000:.0f} ms: {speech}")
    print(f"{entries} entries: median {statistics.median(d for d, _ in delays) * 1000:.0f} ms "
          f"over {len(delays)} of {rounds} rounds")


if __name__ == "__main__":
    main()
