"""Debian's Orca (43) against the program, in a D-Bus session, an X server and a folder of their
own, with no speech synthesiser: Orca's debug output is the speech. What the scripts beside this
one share.

The screen reader is private: it is started without `--replace`, and past the check of Orca's
own launcher for other Orcas of the same user (which looks at every process of the user on the
machine, whatever its session, and would refuse to start beside a user's own screen reader), and
under its interpreter's own process name, so that no `orca --replace` elsewhere takes it for its
own either. It is ended by its process id, and so are its bus and X server: nothing else is
touched."""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import Program, XServer, wait_for  # noqa: E402

# Orca's own launcher, run as a module of this interpreter: its main() with the look for other
# Orcas (and the renaming of the process to "orca") taken out, its debug output unbuffered, and
# Speech Dispatcher left out: with no sound to play on, it holds up Orca's speech, and the debug
# output already tells every word Orca says.
_LAUNCH = """
import runpy, sys
import speechd
class QuietSpeech:  # takes every request of Orca's and says nothing
    def __init__(self, *arguments, **settings):
        pass
    def __getattr__(self, name):
        return lambda *arguments, **settings: []
speechd.SSIPClient = QuietSpeech
launcher = runpy.run_path("/usr/bin/orca", run_name="private_orca")
launcher["main"].__globals__["otherOrcas"] = lambda: []
launcher["main"].__globals__["setProcessName"] = lambda name: None
# Its debug output line by line, so that none is lost when it ends.
launcher["main"].__globals__["open"] = lambda name, mode="r": open(name, mode, buffering=1)
sys.argv[0] = "orca"
sys.exit(launcher["main"]())
"""


def entry_line(name, person="Anna"):
    return (name.ljust(35) + " " + person.ljust(15)).encode() + b"\r\n"


class SessionBus(harness.SessionBus):
    """A private D-Bus session for that X server. The services it starts (the accessibility bus
    and its registry, which hears the keys) get the server's display."""

    def __init__(self, x):
        # The accessibility bus's socket goes into the runtime folder, named for the display
        # alone: a folder of its own keeps it apart from every other session's.
        self.runtime_folder = tempfile.mkdtemp(prefix="orca-bus-runtime-")
        super().__init__(x.environment(XDG_RUNTIME_DIR=self.runtime_folder))

    def __exit__(self, *details):
        super().__exit__(*details)
        shutil.rmtree(self.runtime_folder, ignore_errors=True)


def start_orca(x, bus, folder, runtime_folder):
    """Orca in that session, its settings and debug output in `folder`; returns (process, log)."""
    log = os.path.join(folder, "orca.debug")
    orca = subprocess.Popen(
        [sys.executable, "-c", _LAUNCH, "-u", os.path.join(folder, "prefs"),
         "--debug-file", log],
        env=x.environment(DBUS_SESSION_BUS_ADDRESS=bus.address, HOME=folder,
                          XDG_RUNTIME_DIR=runtime_folder),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(log) and os.path.getsize(log), "Orca to start")
    return orca, log


def end(orca):
    """Ends that Orca alone, by its process id: asked first, so that its debug output is written
    out whole."""
    orca.terminate()
    try:
        orca.wait(timeout=10)
    except subprocess.TimeoutExpired:
        orca.kill()
        orca.wait()


def with_orca(data, act, prefix, environment=None, before_orca=None, window_manager=False):
    """Runs the program on `data` and Orca in a private D-Bus session and X server, calls
    act(x) once Orca has settled on the program's window, and returns the path of Orca's debug
    output. `environment` is added to the program's (by default it is read by assistive
    technology from its start); `before_orca(x, program)` runs before Orca starts."""
    folder = tempfile.mkdtemp(prefix=prefix)
    program_environment = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    if environment is not None:
        program_environment = environment
    with XServer(1024, 768, window_manager=window_manager) as x, SessionBus(x) as bus:
        # As in a desktop session, the accessibility bus runs before the program starts (set,
        # the status starts it), and says whether assistive technology is on: off unless the
        # program is told to be read from the start. (A private session's bus says on.)
        for name in ("IsEnabled", "ScreenReaderEnabled"):
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                            "string:org.a11y.Status", "string:" + name,
                            "variant:boolean:" + ("false" if environment is not None else "true")],
                           env=x.environment(DBUS_SESSION_BUS_ADDRESS=bus.address),
                           stdout=subprocess.DEVNULL, check=True)
        program = Program(x, data=data, environment={**program_environment,
                                                     "DBUS_SESSION_BUS_ADDRESS": bus.address})
        program.start()
        try:
            program.main_window()
            if before_orca:
                before_orca(x, program)
            orca, log = start_orca(x, bus, folder, program.runtime_folder)
            try:
                time.sleep(5)  # Orca settles on the program's window
                act(x)
                time.sleep(1)
            finally:
                end(orca)
        finally:
            program.stop()
    return log


def speech_after_keys(log):
    """(key, [speech]) for each key press Orca saw, in order (Shift presses left out)."""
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
    return [(key, speech) for key, speech in heard if "Shift" not in key]


def spoken_at(line, pressed):
    """The time (seconds since the epoch) of a speech line of Orca's debug output, whose time
    stamp has the time of day only: on the day of `pressed`, a key's time just before it."""
    clock = datetime.datetime.strptime(line[:15], "%H:%M:%S.%f").time()
    day = datetime.datetime.fromtimestamp(pressed, datetime.timezone.utc)
    return datetime.datetime.combine(day.date(), clock, datetime.timezone.utc).timestamp()


def speech_delays(log, answers=lambda speech: True, counted=lambda key: "Shift" not in key):
    """(key, delay in seconds, speech) for each key press Orca saw that `counted` keeps: from the
    press (its time in Orca's key event) to the first speech after it that `answers` it (by
    default any; Orca's time stamp of it)."""
    delays = []
    state = None
    key = None
    pressed = None
    with open(log, errors="replace") as output:
        for line in output:
            stripped = line.strip()
            if "type=ATSPI_KEY_PRESSED_EVENT" in line:
                state, key, pressed = "pressed", None, None
            elif state == "pressed" and "event_string=" in line:
                key = line.split("event_string=", 1)[1].strip()
                state = "named"
            elif state == "named" and stripped.startswith("time="):
                pressed = float(stripped[len("time="):])
                state = "timed"
            elif state == "timed" and "SPEECH OUTPUT" in line and answers(line):
                if counted(key):
                    delays.append((key, spoken_at(line, pressed) - pressed, line[18:].strip()))
                state = None
    return delays


def spoken(speech):
    """Orca's speech lines as the words said: "SPEECH OUTPUT: 'Easel, Eve.'" -> "Easel, Eve."."""
    words = []
    for line in speech:
        found = re.search(r"SPEECH OUTPUT: '(.*?)'\s*[\[{]", line) or re.search(r"'(.*)'", line)
        if found:
            words.append(found.group(1))
    return " | ".join(words)


def load_average():
    return " ".join(open("/proc/loadavg").read().split()[:3])
