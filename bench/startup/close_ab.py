"""The close of a large data file by two builds of the program, taking turns, each close paired
with cp + sync of the file just before it and with the other build's close of the same round.

    DBUS_SESSION_BUS_ADDRESS=disabled: LC_ALL=en_US.UTF-8 \
        /usr/bin/python3 -B bench/startup/close_ab.py DATA_FILE A=PROGRAM B=PROGRAM [--rounds N]

Prints, per build, the median close and the median of its ratios to cp + sync (lowest-highest),
and the median of B's pair ratios to A. Name A twice (A=... A2=...) for the A/A line.
--conflict-copy FILE puts FILE beside the data file once the window shows, as a sync tool's
conflict copy, and times the close until the box of what it merged shows, as run.sh's row does.
"""

import argparse
import os
import shutil
import statistics
import tempfile

import measure
from harness import XServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("data")
    parser.add_argument("programs", nargs="+", metavar="NAME=PROGRAM")
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--conflict-copy")
    arguments = parser.parse_args()
    programs = dict(item.split("=", 1) for item in arguments.programs)
    names = list(programs)
    closes = {name: [] for name in names}
    copies = {name: [] for name in names}
    work = tempfile.mkdtemp(prefix="lendlist-bench-close-")
    copy = os.path.join(work, "copy.bvk")
    try:
        with XServer() as x:
            poll = measure.FastPoll(x.display)
            for round_number in range(arguments.rounds):
                turn = round_number % len(names)
                for name in names[turn:] + names[:turn]:
                    copies[name].append(measure.timed(
                        ["sh", "-c", 'cp "$0" "$1" && sync', arguments.data, copy]))
                    os.remove(copy)
                    closes[name].append(measure.start_and_close(
                        x, poll, os.path.abspath(programs[name]), arguments.data,
                        arguments.conflict_copy)[1])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    first = names[0]
    for name in names:
        ratios = [a / b for a, b in zip(closes[name], copies[name])]
        pairs = [a / b for a, b in zip(closes[name], closes[first])]
        print(f"{name:<8} close {statistics.median(closes[name]) * 1000:7.1f} ms  "
              f"to cp + sync {statistics.median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f})"
              f"  to {first} {statistics.median(pairs):.2f} ({min(pairs):.2f}-{max(pairs):.2f})")


if __name__ == "__main__":
    main()
