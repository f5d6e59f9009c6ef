"""Runs the real lendlist in a real X server and drives it like a user.

    with XServer() as x, Program(x) as program:
        window = program.main_window()
        x.click(window.at(*centre(EXIT_BUTTON)))   # layout: where the controls are
        assert program.wait_exit() == 0
        assert program.data_file() == b""

See README.md in this folder for the whole story.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from layout import BLACK, EMBLEM, MAIN_WINDOW_SIZE
from x_connection import ConnectionErrors, XConnection, XError

PROGRAM = os.environ.get("LENDLIST_PROGRAM", "")
DATA_FILE = "Data.bvk"
SKIN_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "skin")
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:")

# Generous: CI machines are small and busy, and every wait polls, so a pass costs no more.
TIMEOUT = float(os.environ.get("LENDLIST_E2E_TIMEOUT", "30"))


def wait_for(condition, what, timeout=TIMEOUT, interval=0.05):
    """Polls until condition() returns something true, and returns it."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def my_share(items):
    """The share of a long run's items (seeds, kill points) that this process takes.

    LENDLIST_E2E_SHARD is "i/n": every n-th item, starting with the i-th. CTest runs a long
    module as n tests, one per share, so that ctest -j spreads them; unset, the share is all.
    """
    share = os.environ.get("LENDLIST_E2E_SHARD", "1/1")
    index, count = (int(part) for part in share.split("/"))
    if not 1 <= index <= count:
        raise ValueError(f"LENDLIST_E2E_SHARD={share}: want i/n with 1 <= i <= n")
    return list(items)[index - 1::count]


def red_pixels(window, screen, rect):
    """How many pixels of a window-relative rectangle of a screenshot are lit red."""
    left, top, width, height = rect
    x0, y0 = window.at(left, top)
    count = 0
    for y in range(y0, y0 + height):
        for x in range(x0, x0 + width):
            red, green, blue = screen.getpixel((x, y))
            count += red >= 150 and green <= 90 and blue <= 90
    return count


def skin_picture(name):
    """A picture of the skin (its path under skin/) as an RGB image."""
    with Image.open(os.path.join(SKIN_FOLDER, name)) as picture:
        return picture.convert("RGB")


class Window:
    """A top-level window of the program, with positions relative to its top-left corner."""

    def __init__(self, x, window_id):
        self._x = x
        self.id = window_id

    def geometry(self):
        return self._x.connection.geometry(self.id)

    def position(self):
        return self.geometry()[:2]

    def size(self):
        return self.geometry()[2:]

    def title(self):
        return self._x.connection.title(self.id)

    def at(self, x, y):
        """The screen point at window-relative x, y."""
        left, top = self.position()
        return left + x, top + y

    def pixel(self, x, y):
        return self._x.pixel(*self.at(x, y))

    def is_viewable(self):
        try:
            return self._x.connection.is_viewable(self.id)
        except XError:
            return False  # destroyed

    def request_close(self):
        """A polite close, as a window manager's close button asks for it."""
        self._x.connection.request_close(self.id)

    def __repr__(self):
        return f"Window({self.id:#x})"


class SessionBus:
    """A private D-Bus session bus, as every desktop session has one; `address` is where. The
    services it starts get `environment` (by default this process's)."""

    def __init__(self, environment=None):
        self._environment = environment

    def __enter__(self):
        self._daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            env=self._environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self._daemon.stdout.readline().decode().strip()
        return self

    def __exit__(self, *_):
        self._daemon.terminate()
        self._daemon.wait()
        self._daemon.stdout.close()


class XServer:
    """A private Xvfb (1024x768 by default), optionally with a window manager: True or
    "openbox", "icewm", or "xfwm4" (which keeps its settings through a D-Bus session of its own,
    and a settings folder of its own that goes with the server)."""

    def __init__(self, width=1024, height=768, window_manager=False):
        self.size = (width, height)
        self.window_manager = window_manager
        self._processes = []
        self._folders = []
        self.connection = None
        self.display = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *_):
        self.stop()

    def _start(self):
        # -displayfd lets the server take the first free display number itself, so that suites
        # running side by side never race for one.
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-br", "-nolisten", "tcp",
             "-screen", "0", "%dx%dx24" % self.size],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._processes.append(server)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.connection = wait_for(self._connect, "the X server to accept connections")
        if self.window_manager:
            name = "openbox" if self.window_manager is True else self.window_manager
            self._processes.append(subprocess.Popen(
                self._window_manager_command(name), env=self._window_manager_environment(name),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: self.connection.property(
                self.connection.root, "_NET_SUPPORTING_WM_CHECK"), f"{name} to manage the screen")
            # A window manager names itself before it has set up all it needs to manage windows:
            # one mapped in between (the program's, on a busy machine) may stay unmapped for good.
            # It is ready once a window of our own gets its frame.
            wait_for(self.connection.window_manager_frames, f"{name} to frame a new window")

    def _window_manager_command(self, name):
        return {"openbox": ["openbox", "--sm-disable"], "icewm": ["icewm"],
                "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"]}[name]

    def _window_manager_environment(self, name):
        if name != "xfwm4":
            return self.environment()
        settings = tempfile.mkdtemp(prefix="lendlist-e2e-wm-")  # mode 0700
        self._folders.append(settings)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=self.environment(XDG_RUNTIME_DIR=settings, NO_AT_BRIDGE="1"))
        self._processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        # No accessibility bus of its own for the window manager: GTK would start one that
        # outlives the server, on a socket in the runtime folder that the screen-reader cases
        # use too.
        return self.environment(DBUS_SESSION_BUS_ADDRESS=address, XDG_CONFIG_HOME=settings,
                                XDG_RUNTIME_DIR=settings, NO_AT_BRIDGE="1")

    def _connect(self):
        try:
            return XConnection(self.display)
        except ConnectionErrors:
            return None

    def stop(self):
        if self.connection:
            self.connection.close()
            self.connection = None
        for process in reversed(self._processes):
            _end(process)
        self._processes.clear()
        for folder in self._folders:
            shutil.rmtree(folder, ignore_errors=True)
        self._folders.clear()

    def kill(self):
        """Ends the X server at once, as a crash or a dropped connection to it would."""
        if self.connection:
            self.connection.close()
            self.connection = None
        for process in self._processes:
            if process.poll() is None:
                process.kill()
                process.wait()

    def environment(self, **extra):
        env = {key: value for key, value in os.environ.items()
               if key not in ("WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY")}
        env["DISPLAY"] = self.display
        env.update(extra)
        return env

    # --- input, through XTEST as a real keyboard and mouse ---------------------------------

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *map(str, arguments)], env=self.environment(), check=True,
                       stdout=subprocess.DEVNULL)

    def move(self, point):
        self.xdotool("mousemove", *point)

    def click(self, point, button=1, repeat=1):
        self.move(point)
        self.xdotool("click", "--repeat", repeat, button)

    def press(self, point, button=1):
        self.move(point)
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def drag(self, start, end, steps=8):
        """Left button down at start, a few moves, up at end."""
        self.press(start)
        for step in range(1, steps + 1):
            self.move((start[0] + (end[0] - start[0]) * step // steps,
                       start[1] + (end[1] - start[1]) * step // steps))
        self.release()

    def key(self, *keys):
        self.xdotool("key", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 20, text)

    # --- output --------------------------------------------------------------------------

    def screenshot(self):
        """The whole screen as an RGB image (PIL): getpixel((x, y)) is (red, green, blue)."""
        return self.connection.screenshot()

    def pixel(self, x, y):
        return self.connection.screenshot(x, y, 1, 1).getpixel((0, 0))


class Program:
    """The real program, started in a fresh working directory of its own.

    data: bytes for a "Data.bvk" to start with (None: no data file).
    program: the executable to run; the built lendlist unless said otherwise.
    arguments: its command line after the program's name (Qt's own options, say).
    """

    def __init__(self, x, data=None, program=None, environment=None, arguments=()):
        self._x = x
        self.program = program or PROGRAM
        self.arguments = list(arguments)
        if not self.program:
            raise RuntimeError("LENDLIST_PROGRAM names no program to test")
        self.folder = tempfile.mkdtemp(prefix="lendlist-e2e-")
        self.runtime_folder = tempfile.mkdtemp(prefix="lendlist-e2e-runtime-")
        os.chmod(self.runtime_folder, 0o700)
        if data is not None:
            with open(self.path(DATA_FILE), "wb") as out:
                out.write(data)
        self._environment = environment or {}
        self.process = None
        self.output = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *_):
        self.stop()

    def path(self, name):
        return os.path.join(self.folder, name)

    def start(self):
        self.output = tempfile.TemporaryFile()
        # Rescue copies go to the test's own folder, never to the home folder of whoever runs it.
        settings = {"XDG_RUNTIME_DIR": self.runtime_folder, "QT_QPA_PLATFORM": "xcb",
                    "LC_ALL": "C.UTF-8",
                    "XDG_STATE_HOME": os.path.join(self.runtime_folder, "state")}
        # A desktop always has a session bus; a test machine usually has none, and there the
        # library would fork to look for one. A test that wants a bus starts one (SessionBus).
        settings["DBUS_SESSION_BUS_ADDRESS"] = os.environ.get("DBUS_SESSION_BUS_ADDRESS",
                                                              "disabled:")
        settings.update(self._environment)
        env = self._x.environment(**settings)
        self.process = subprocess.Popen([self.program, *self.arguments], cwd=self.folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)

    def stop(self):
        report = None
        if self.process:
            _end(self.process)
        if self.output and not self.output.closed:
            # Under the sanitizers a leak or undefined behaviour is reported as the program
            # ends, also when no test looks at its exit code.
            report = SANITIZER_REPORT.search(self.console_output())
            self.output.close()
        for folder in (self.folder, self.runtime_folder):
            shutil.rmtree(folder, ignore_errors=True)
        if report:
            raise AssertionError("the sanitizers reported at the program's end:\n"
                                 + report.string[report.start():])

    def console_output(self):
        self.output.seek(0)
        return self.output.read().decode(errors="replace")

    # --- windows -------------------------------------------------------------------------

    def windows(self):
        """The program's viewable top-level windows (Qt's hidden helper windows left out)."""
        numbers = self._x.connection.client_windows(self.process.pid)
        return [window for window in (Window(self._x, number) for number in numbers)
                if window.is_viewable()]

    def main_window(self):
        """Waits until the main window is on the screen and painted."""
        return self.wait_for_window(
            lambda window: window.size() == MAIN_WINDOW_SIZE and window.pixel(*EMBLEM) != BLACK,
            "the main window")

    def wait_for_window(self, condition, what):
        """Waits for a viewable window of the program for which condition(window) holds."""
        def find():
            self._check_running()
            for window in self.windows():
                try:
                    if condition(window):
                        return window
                except XError:
                    pass  # gone meanwhile
            return None
        return wait_for(find, what)

    def error_box(self):
        """Waits for a window other than the main window: the error message box."""
        return self.wait_for_window(lambda window: window.size() != MAIN_WINDOW_SIZE,
                                    "the error box")

    def confirm_error_box(self, box):
        """Enter on the box (it has the keyboard focus), then waits until it has gone."""
        self._x.key("Return")
        wait_for(lambda: not box.is_viewable(), "the error box to go")

    # --- the process and its data file ---------------------------------------------------

    def send_signal(self, number=signal.SIGTERM):
        self.process.send_signal(number)

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=TIMEOUT):
        """The exit code once the program has ended; a signal gives its negative number."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout:.0f} s") from None

    def data_file(self):
        """The bytes of "Data.bvk", or None while there is no such file."""
        try:
            with open(self.path(DATA_FILE), "rb") as data:
                return data.read()
        except (FileNotFoundError, IsADirectoryError):
            return None

    def _check_running(self):
        if not self.running():
            raise AssertionError(f"the program ended with code {self.process.returncode}:\n"
                                 + self.console_output())


class EndToEndTest(unittest.TestCase):
    """A test case with its own X server per test; a failure leaves a screenshot behind."""

    window_manager = False
    screen_size = (1024, 768)

    def setUp(self):
        self._problems_before = self._problems()
        self.x = XServer(*self.screen_size, window_manager=self.window_manager)
        self.x.__enter__()
        self.addCleanup(self.x.stop)

    def start(self, **options):
        program = Program(self.x, **options)
        program.start()
        self.addCleanup(program.stop)
        return program

    def tearDown(self):
        # Runs before the cleanups, while the X server still shows what went wrong.
        if self._problems() > self._problems_before and self.x.connection:
            folder = os.environ.get("LENDLIST_E2E_ARTIFACTS", tempfile.gettempdir())
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, self.id() + ".png")
            self.x.screenshot().save(path)
            print(f"\nscreen at the failure: {path}")

    def _problems(self):
        # unittest offers no public way to ask whether the running test has failed so far.
        result = getattr(getattr(self, "_outcome", None), "result", None)
        return len(result.failures) + len(result.errors) if result else 0


def _end(process, grace=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
