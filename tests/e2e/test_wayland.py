"""The program under a Wayland compositor: weston with its headless back end, started per test.

The headless compositor has no screen to read back and no input devices, so what is checked is
what the program says to the compositor (its Wayland protocol log): a toplevel with the title,
a configure acknowledged and the 673x214 window's first buffer committed. Closing is by SIGTERM,
which saves like every close.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import DATA_FILE, MAIN_WINDOW_SIZE, PROGRAM, TIMEOUT, wait_for

SOCKET = "lendlist-test"


class Weston:
    """A private headless weston with its own runtime folder."""

    def __init__(self):
        if not shutil.which("weston"):
            raise AssertionError("weston is not installed (tools/debian-packages.txt lists it)")
        self.runtime_folder = tempfile.mkdtemp(prefix="lendlist-e2e-wayland-")
        os.chmod(self.runtime_folder, 0o700)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}", "--idle-time=0",
             "--width=1024", "--height=768"],
            env=self.environment(), stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT)
        wait_for(self._ready, "weston to listen")

    def _ready(self):
        if self.process.poll() is not None:
            self.log.seek(0)
            raise AssertionError("weston ended:\n" + self.log.read().decode(errors="replace"))
        return os.path.exists(os.path.join(self.runtime_folder, SOCKET))

    def environment(self, **extra):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY")}
        env["XDG_RUNTIME_DIR"] = self.runtime_folder
        env.update(extra)
        return env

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


class UnderWayland(unittest.TestCase):
    def setUp(self):
        if not PROGRAM:
            raise RuntimeError("LENDLIST_PROGRAM names no program to test")
        self.weston = Weston()
        self.addCleanup(self.weston.stop)
        self.folder = tempfile.mkdtemp(prefix="lendlist-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self, data):
        with open(os.path.join(self.folder, DATA_FILE), "wb") as out:
            out.write(data)
        self.protocol = tempfile.TemporaryFile()
        self.addCleanup(self.protocol.close)
        env = self.weston.environment(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland",
                                      WAYLAND_DEBUG="client", LC_ALL="C.UTF-8")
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
        buffer = re.search(r"create_buffer\(new id (wl_buffer@\d+), \d+, %d, %d," % MAIN_WINDOW_SIZE,
                           log[max(acknowledged, 0):])
        if not (title and acknowledged >= 0 and buffer):
            return None
        after = log[acknowledged + buffer.end():]
        attached = after.find(f".attach({buffer.group(1)}, ")
        return title.group(1) if attached >= 0 and ".commit()" in after[attached:] else None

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


if __name__ == "__main__":
    unittest.main()
