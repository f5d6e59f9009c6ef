"""The program under a Wayland compositor: weston or sway, started per test.

With its headless back end the compositor has no screen to read back and no input devices, so
what is checked is what the program says to the compositor (its Wayland protocol log): a
toplevel with the title, a configure acknowledged and the 673x214 window's first buffer
committed. Closing is by SIGTERM, which saves like every close.

Nested in a private Xvfb (weston's X11 back end), the compositor gets real pointer input through
xdotool and its screen can be read: a drag on the window's background moves it, through the
compositor, by exactly the pointer's way.

Closing through the compositor (its close request, as a title bar's close button or a window
switcher's sends it) is checked under sway, whose command interface can send that request.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import DATA_FILE, PROGRAM, TIMEOUT, XServer, wait_for
from layout import EMBLEM, EXIT_BUTTON, MAIN_WINDOW_SIZE, centre, scaled

SOCKET = "lendlist-test"
OUTPUT_SIZE = (1000, 700)  # weston's screen; nested, its window's top-left is the X screen's
DESKTOP = (0x20, 0x40, 0x60)
# A plain desktop without panel or fade-in, so that whatever is not its colour is a window.
CONFIG = """[shell]
background-color=0xff%02x%02x%02x
panel-position=none
startup-animation=none
locking=false
""" % DESKTOP
CURSOR_MARGIN = 40  # weston draws the pointer: it is parked in the corner this keeps clear


def longest_run(numbers):
    """The longest stretch of consecutive numbers in a sorted list."""
    best, start = [], 0
    for index in range(1, len(numbers) + 1):
        if index == len(numbers) or numbers[index] != numbers[index - 1] + 1:
            if index - start > len(best):
                best = numbers[start:index]
            start = index
    return best


class Compositor:
    """A compositor process with its own runtime folder and log."""

    def environment(self, **extra):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY")}
        env["XDG_RUNTIME_DIR"] = self.runtime_folder
        env.update(extra)
        return env

    def check_running(self, name):
        if self.process.poll() is not None:
            self.log.seek(0)
            raise AssertionError(f"{name} ended:\n" + self.log.read().decode(errors="replace"))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.runtime_folder, ignore_errors=True)


class Weston(Compositor):
    """A private weston with its own runtime folder: headless, or shown in the X server x."""

    socket = SOCKET

    def __init__(self, x=None, size=OUTPUT_SIZE):
        if not shutil.which("weston"):
            raise AssertionError(
                "weston is not installed (tools/debian-packages-test.txt lists it)")
        self.x = x
        self.runtime_folder = tempfile.mkdtemp(prefix="lendlist-e2e-wayland-")
        os.chmod(self.runtime_folder, 0o700)
        self.log = tempfile.TemporaryFile()
        backend = ["--backend=x11-backend.so", "--use-pixman"] if x else \
            ["--backend=headless-backend.so"]
        config = os.path.join(self.runtime_folder, "weston.ini")
        with open(config, "w") as out:
            out.write(CONFIG)
        self.process = subprocess.Popen(
            ["weston", *backend, f"--config={config}", f"--socket={SOCKET}", "--idle-time=0",
             f"--width={size[0]}", f"--height={size[1]}"],
            env=self.environment(**({"DISPLAY": x.display} if x else {})),
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(self._ready, "weston to listen")

    def _ready(self):
        self.check_running("weston")
        return os.path.exists(os.path.join(self.runtime_folder, SOCKET))


class Sway(Compositor):
    """A private headless sway with its own runtime folder. sway refuses to run as root, so as
    root it runs as the user nobody; the program, run as root, may still use its socket."""

    NOBODY = 65534

    def __init__(self, _x=None, _size=None):
        if not shutil.which("sway"):
            raise AssertionError("sway is not installed (tools/debian-packages-test.txt lists it)")
        self.runtime_folder = tempfile.mkdtemp(prefix="lendlist-e2e-sway-")
        config = os.path.join(self.runtime_folder, "config")
        with open(config, "w") as out:
            out.write("output HEADLESS-1 resolution 1024x768\n")
        command = ["sway", "--config", config]
        if os.geteuid() == 0:
            os.chown(self.runtime_folder, self.NOBODY, self.NOBODY)
            command = ["setpriv", f"--reuid={self.NOBODY}", f"--regid={self.NOBODY}",
                       "--clear-groups", "--", *command]
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            command, env=self.environment(HOME=self.runtime_folder, WLR_BACKENDS="headless",
                                          WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"),
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.socket = wait_for(lambda: self._file(r"wayland-\d+"), "sway to listen")
        self.command_socket = os.path.join(self.runtime_folder, wait_for(
            lambda: self._file(r"sway-ipc\..*\.sock"), "sway to take commands"))

    def _file(self, pattern):
        self.check_running("sway")
        names = [name for name in os.listdir(self.runtime_folder) if re.fullmatch(pattern, name)]
        return names[0] if names else None

    def command(self, *arguments):
        """What swaymsg prints for the command or query."""
        return subprocess.run(["swaymsg", "--socket", self.command_socket, *arguments],
                              check=True, capture_output=True, text=True).stdout


class WaylandCase(unittest.TestCase):
    """A compositor per test (weston, nested in a private Xvfb when nested is set, unless
    compositor names another), the program started in a fresh working folder with its Wayland
    protocol log kept."""

    nested = False
    compositor = Weston
    output_size = OUTPUT_SIZE  # weston's screen (nested: at the X screen's top-left corner)
    window_size = MAIN_WINDOW_SIZE  # the main window's, in the compositor's pixels
    environment = {}  # the program's, besides the Wayland settings

    def setUp(self):
        if not PROGRAM:
            raise RuntimeError("LENDLIST_PROGRAM names no program to test")
        self.x = None
        if self.nested:
            self.x = XServer(max(1024, self.output_size[0]), max(768, self.output_size[1]))
            self.x.__enter__()
            self.addCleanup(self.x.stop)
        self.server = self.compositor(self.x, self.output_size)
        self.addCleanup(self.server.stop)
        self.folder = tempfile.mkdtemp(prefix="lendlist-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self, data):
        with open(os.path.join(self.folder, DATA_FILE), "wb") as out:
            out.write(data)
        self.protocol = tempfile.TemporaryFile()
        self.addCleanup(self.protocol.close)
        env = self.server.environment(WAYLAND_DISPLAY=self.server.socket,
                                      QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client",
                                      LC_ALL="C.UTF-8", **self.environment)
        # Under the sanitizers: the EGL driver that Qt loads here has no frame pointers and is
        # unloaded before the leak check, so the quick unwinder stops at its first frame. The
        # slow one reaches Qt's frames beyond it, which tools/lsan.supp names.
        if env.get("ASAN_OPTIONS"):
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        process = subprocess.Popen([PROGRAM], cwd=self.folder, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=self.protocol)

        def end():
            if process.poll() is None:
                process.kill()
                process.wait()
        self.addCleanup(end)
        return process

    def log(self):
        self.protocol.seek(0)
        return self.protocol.read().decode(errors="replace")

    def console_output(self):
        """What the program wrote besides its protocol log."""
        return "\n".join(line for line in self.log().splitlines()
                         if not re.match(r"\[ *\d+\.\d+\] ", line))

    def shown(self):
        """Whether the program has committed a whole-window buffer to an acknowledged toplevel."""
        log = self.log()
        title = re.search(r'xdg_toplevel@\d+\.set_title\("(.*)"\)', log)
        acknowledged = log.find(".ack_configure(")
        buffer = re.search(r"create_buffer\(new id (wl_buffer@\d+), \d+, %d, %d," % self.window_size,
                           log[max(acknowledged, 0):])
        if not (title and acknowledged >= 0 and buffer):
            return None
        after = log[acknowledged + buffer.end():]
        attached = after.find(f".attach({buffer.group(1)}, ")
        return title.group(1) if attached >= 0 and ".commit()" in after[attached:] else None



class Headless(WaylandCase):
    def test_starts_shows_and_saves_on_termination(self):
        process = self.start(b"saw\r\nhammer\r\n")
        self.assertEqual(wait_for(self.shown, "the main window on the compositor"), "Lendlist")
        self.assertIsNone(process.poll())

        process.send_signal(signal.SIGTERM)
        try:
            self.assertEqual(process.wait(TIMEOUT), 0, self.console_output())
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        with open(os.path.join(self.folder, DATA_FILE), "rb") as saved:
            self.assertEqual(saved.read(), b"hammer\r\nsaw\r\n")


class ClosedBySway(WaylandCase):
    compositor = Sway

    def test_the_compositors_close_request_saves_and_ends_the_program(self):
        process = self.start(b"saw\r\nhammer\r\n")
        self.assertEqual(wait_for(self.shown, "the main window on the compositor"), "Lendlist")
        # The application id names the installed desktop entry, by which docks and switchers
        # find the window's name and icon.
        self.assertIn('"app_id": "org.example.tolvar.lendlist"',
                      self.server.command("--type", "get_tree"))

        self.server.command('[app_id="org.example.tolvar.lendlist"]', "kill")
        try:
            self.assertEqual(process.wait(TIMEOUT), 0, self.console_output())
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        self.assertRegex(self.log(), r"xdg_toplevel@\d+\.close\(\)")
        with open(os.path.join(self.folder, DATA_FILE), "rb") as saved:
            self.assertEqual(saved.read(), b"hammer\r\nsaw\r\n")


class NestedCase(WaylandCase):
    """Weston nested in a private Xvfb, whose screen can be read and which takes real input."""

    nested = True

    def window_box(self):
        """The bounding box (left, top, right, bottom) of what is not desktop, when it is about
        the window's size (the colour key's corners may or may not be drawn). Only the longest
        unbroken run of rows and of columns counts, so that a pointer drawn apart from the
        window does not widen the box."""
        width, height = self.output_size[0] - CURSOR_MARGIN, self.output_size[1] - CURSOR_MARGIN
        screen = self.x.connection.screenshot(0, 0, width, height)
        rows = longest_run([y for y in range(height)
                            if any(screen.getpixel((x, y)) != DESKTOP for x in range(0, width, 5))])
        if not rows:
            return None
        columns = longest_run([x for x in range(width)
                               if any(screen.getpixel((x, y)) != DESKTOP for y in rows[::2])])
        box = (columns[0], rows[0], columns[-1] + 1, rows[-1] + 1)
        near = (abs(box[2] - box[0] - self.window_size[0]) < 40
                and abs(box[3] - box[1] - self.window_size[1]) < 40)
        return box if near else None

    def park_pointer(self):
        """Moves the pointer into the corner that window_box leaves out, once weston shows its
        desktop, with weston's pointer where the X pointer is (see sync_pointer)."""
        self.sync_pointer()  # out of the way of the look at the desktop
        middle = (self.output_size[0] // 2, self.output_size[1] // 2)
        wait_for(lambda: self.x.pixel(*middle) == DESKTOP, "weston's desktop")
        return self.sync_pointer()

    def sync_pointer(self):
        """Brings weston's pointer to where the X pointer is: in the far corner.

        weston's X11 back end does not take the X pointer's place: it moves a pointer of its own
        by the difference between one motion event of its window and the last it counted, and
        keeps that pointer on its screen. Where it missed a motion (the first after its start,
        say), the two part for good, and a press aimed at the program lands on the desktop. A
        move to the near corner and then to the far one takes weston's pointer at least its
        screen's width and height right and down, against the edge: both are in that corner
        then, whatever came before."""
        corner = (self.output_size[0] - 1, self.output_size[1] - 1)
        self.x.move((0, 0))
        self.x.move(corner)
        return corner

    def pointer_on_window(self):
        """Where the compositor last said the pointer is on the program's window (its surface's
        coordinates), from the protocol log; None while it is not on the window."""
        events = re.findall(r"wl_pointer@\d+\.(enter\(\d+, wl_surface@\d+, |motion\(\d+, |leave\()"
                            r"(-?[\d.]+)?,? ?(-?[\d.]+)?", self.log())
        place = None
        for kind, x, y in events:
            place = None if kind.startswith("leave") else (round(float(x)), round(float(y)))
        return place

    def point_at(self, point, on_window):
        """Moves the pointer to the screen point, which is `on_window` in the program's window
        (its surface's coordinates), and waits until the compositor has told the program that
        the pointer is there: only then does a press go to the program. Where weston's pointer
        has parted from the X pointer, it is brought back first (sync_pointer)."""
        def arrived():
            if self.pointer_on_window() == tuple(on_window):
                return True
            self.sync_pointer()
            self.x.move(point)
            # The compositor answers a motion within a few frames; wait on the log, not a clock.
            try:
                return wait_for(lambda: self.pointer_on_window() == tuple(on_window),
                                "the compositor to give the program the pointer", timeout=2)
            except AssertionError:
                return False
        self.x.move(point)
        wait_for(arrived, f"the program to be told that the pointer is at {on_window}",
                 interval=0)

    def window_position(self, what):
        """The window's top-left corner once two looks in a row agree on it."""
        last = [None]

        def settled():
            box = self.window_box()
            agreed = box is not None and box == last[0]
            last[0] = box
            return box[:2] if agreed else None
        return wait_for(settled, what)


class NestedInXvfb(NestedCase):
    def test_the_lime_corners_show_what_lies_beneath(self):
        self.park_pointer()
        process = self.start(b"")
        wait_for(self.shown, "the main window on the compositor")
        left, top = self.window_position("the window on weston's screen")
        self.assertEqual(self.x.pixel(left + 2, top + 2), DESKTOP)  # a lime corner
        self.assertEqual(self.x.pixel(left + 2, top + MAIN_WINDOW_SIZE[1] - 3), DESKTOP)
        self.assertNotEqual(self.x.pixel(left + EMBLEM[0], top + EMBLEM[1]), DESKTOP)
        self.assertIsNone(process.poll())

    def test_drag_on_the_background_moves_the_window_through_the_compositor(self):
        parked = self.park_pointer()
        process = self.start(b"saw\r\nhammer\r\n")
        wait_for(self.shown, "the main window on the compositor")
        left, top = self.window_position("the window on weston's screen")

        # The compositor takes over the pointer once the program has asked it to move the
        # window; only then does the pointer go on its way.
        start = (left + EMBLEM[0], top + EMBLEM[1])
        self.point_at(start, EMBLEM)
        self.x.press(start)
        wait_for(lambda: re.search(r"xdg_toplevel@\d+\.move\(wl_seat@\d+, \d+\)", self.log()),
                 "the program to ask the compositor for a move")
        for step in range(1, 11):
            self.x.move((start[0] + 10 * step, start[1] + 5 * step))
        self.x.release()
        self.x.move(parked)
        wait_for(lambda: self.window_position("the window to settle") == (left + 100, top + 50),
                 "the window to follow the pointer")
        self.assertIsNone(process.poll())


class ScaledTwiceNestedInXvfb(NestedCase):
    """QT_SCALE_FACTOR=2 on a screen of scale 1: the window is twice the size on the
    compositor's screen, and every part of it takes the pointer."""

    output_size = (1400, 520)
    window_size = scaled(MAIN_WINDOW_SIZE, 2)
    environment = {"QT_SCALE_FACTOR": "2"}

    def test_the_exit_button_in_the_far_corner_takes_a_click(self):
        self.park_pointer()
        process = self.start(b"saw\r\nhammer\r\n")
        wait_for(self.shown, "the main window on the compositor")
        left, top = self.window_position("the window on weston's screen")
        exit_button = scaled(centre(EXIT_BUTTON), 2)
        at = (left + exit_button[0], top + exit_button[1])
        self.point_at(at, exit_button)
        self.x.click(at)
        try:
            self.assertEqual(process.wait(TIMEOUT), 0, self.console_output())
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        with open(os.path.join(self.folder, DATA_FILE), "rb") as saved:
            self.assertEqual(saved.read(), b"hammer\r\nsaw\r\n")


if __name__ == "__main__":
    unittest.main()
