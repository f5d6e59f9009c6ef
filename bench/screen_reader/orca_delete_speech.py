"""What the screen reader (Debian's Orca) says when a delete leaves the keyboard focus on the same
row: the focus entry (Book) is selected with Space and deleted with Alt+D, and the entry below it
(Camera) moves up into its row and becomes the focus entry. Prints each key and the speech that
followed it, from Orca's own debug output.

    LENDLIST_PROGRAM=build/lendlist /usr/bin/python3 -B bench/screen_reader/orca_delete_speech.py

Needs what orca_list_focus.py needs (orca, at-spi2-core, the e2e tests' packages); runs its own
D-Bus session, X server and Orca, with no speech synthesiser."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import Program, XServer, wait_for  # noqa: E402
from orca_list_focus import entry_line  # noqa: E402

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
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = bus.stdout.readline().decode().strip()
    folder = tempfile.mkdtemp(prefix="orca-delete-")
    log = os.path.join(folder, "orca.debug")
    names = ["Axe", "Book", "Camera", "Drill", "Easel"]
    with XServer(1024, 768) as x:
        program = Program(x, data=b"".join(entry_line(name) for name in names),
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
                wait_for(lambda: os.path.exists(log) and os.path.getsize(log), "Orca to start")
                time.sleep(5)  # Orca settles on the program's window
                for key in KEYS:
                    x.key(key)
                    time.sleep(2)
                for _ in range(40):  # enough output for Orca to write out what it holds
                    x.key("shift")
                time.sleep(2)
            finally:
                orca.kill()
                orca.wait()
        finally:
            program.stop()
    bus.terminate()
    bus.wait()
    for key, speech in speech_after_keys(log):
        if "Shift" not in key:
            print(f"{key}: {' | '.join(speech) if speech else '(silence)'}")


if __name__ == "__main__":
    main()
