"""How long the screen reader (Debian's Orca) is silent when the entry list takes the keyboard
focus, with a long list: the time from the key that moves the focus into the list (Tab from the
editor's name field) to Orca's first speech of the list, read from Orca's debug output.

    LENDLIST_PROGRAM=build/lendlist /usr/bin/python3 -B bench/screen_reader/orca_list_focus.py \
        [entries] [rounds]

Needs orca and at-spi2-core (besides the e2e tests' packages); runs its own D-Bus session, X
server and Orca, with Orca's own settings in a temporary folder. Prints each round's delay and
the median."""

import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import Program, XServer, wait_for  # noqa: E402


def entry_line(name):
    return (name.ljust(35) + " " + "Anna".ljust(15)).encode() + b"\r\n"


def speech_after(log, offset):
    """Orca's speech since that offset of its debug output, as (time read, text)."""
    with open(log, errors="replace") as output:
        output.seek(offset)
        return [line for line in output.read().splitlines() if "SPEECH OUTPUT" in line]


def main():
    entries = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    os.environ.setdefault("LENDLIST_E2E_TIMEOUT", "120")
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = bus.stdout.readline().decode().strip()
    folder = tempfile.mkdtemp(prefix="orca-bench-")
    log = os.path.join(folder, "orca.debug")
    delays = []
    with XServer(1024, 768) as x:
        program = Program(x, data=b"".join(entry_line(f"Object {n:06}") for n in range(entries)),
                          environment={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                       "DBUS_SESSION_BUS_ADDRESS": address})
        program.start()
        try:
            program.main_window()
            orca = subprocess.Popen(
                ["orca", "--replace", "-u", os.path.join(folder, "prefs"), "--debug-file", log],
                env=x.environment(DBUS_SESSION_BUS_ADDRESS=address, HOME=folder,
                                  XDG_RUNTIME_DIR=program.runtime_folder),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: os.path.exists(log) and speech_after(log, 0), "Orca to speak")
                time.sleep(3)  # Orca settles on the program's window
                for _ in range(rounds):
                    x.key("alt+n")  # the editor: the keyboard focus in the object field
                    time.sleep(1.5)
                    x.key("Tab")  # the name field
                    time.sleep(1.5)
                    offset = os.path.getsize(log)
                    start = time.monotonic()
                    x.key("Tab")  # the list under the editor takes the focus
                    spoken = wait_for(lambda: [s for s in speech_after(log, offset)
                                               if re.search(r"Object \d|Entries", s)],
                                      "Orca to speak of the list", interval=0.01)
                    delays.append(time.monotonic() - start)
                    print(f"{delays[-1] * 1000:.0f} ms: {spoken[0].strip()}", flush=True)
                    x.key("alt+b")  # back; the list keeps the focus
                    time.sleep(1.5)
            finally:
                orca.terminate()
                orca.wait()
        finally:
            program.stop()
    bus.terminate()
    bus.wait()
    print(f"{entries} entries: median {statistics.median(delays) * 1000:.0f} ms over "
          f"{len(delays)} rounds")


if __name__ == "__main__":
    main()
