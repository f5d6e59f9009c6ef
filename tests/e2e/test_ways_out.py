"""Every way out of the program other than its close keeps the list: signals (also in bursts and
during the start-up error box), the X server or the Wayland compositor going away, and, when the
save cannot succeed on such a way out, a rescue copy in the user's state folder whose path the
program prints."""

import os
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

from harness import PROGRAM, TIMEOUT, EndToEndTest, Program, XServer, red_pixels, wait_for
from layout import ABOUT_WINDOW_SIZE, EXIT_BUTTON, INFO_BUTTON, NEW_BUTTON, centre
from test_faults import UNPRIVILEGED, FaultProgram, root
from test_wayland import WaylandCase


def entry(object_text, name):
    return object_text.ljust(35).encode() + b" " + name.ljust(15).encode() + b"\r\n"


OLD = entry("Anvil", "Bo") + entry("Saw", "Cy")
WITH_DRILL = entry("Anvil", "Bo") + entry("Drill", "Anna") + entry("Saw", "Cy")


class BrokenPipeProgram(Program):
    """The program with standard output and error a pipe whose reader has gone, as under a
    launcher or a `| tee` that went away: every write there fails (or, by default, ends the
    writer with SIGPIPE)."""

    def start(self):
        self.output = tempfile.TemporaryFile()  # stays empty
        read_end, write_end = os.pipe()
        os.close(read_end)
        env = self._x.environment(XDG_RUNTIME_DIR=self.runtime_folder, QT_QPA_PLATFORM="xcb",
                                  LC_ALL="C.UTF-8", DBUS_SESSION_BUS_ADDRESS="disabled:",
                                  **self._environment)
        self.process = subprocess.Popen([self.program], cwd=self.folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=write_end,
                                        stderr=write_end)
        os.close(write_end)


def open_file_limit_reached(program):
    """From now on the program can open no further file: the limit is its highest number."""
    highest = max(int(name) for name in os.listdir(f"/proc/{program.process.pid}/fd"))
    resource.prlimit(program.process.pid, resource.RLIMIT_NOFILE, (highest + 1, highest + 1))


# Every signal whose default would end the program, but those of its own faults.
ENDING_SIGNALS = (signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                  signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGPWR, signal.SIGIO,
                  signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMAX)


class Launching:
    """Starts the program with its rescue copies in a folder of the test's own."""

    def setUp(self):
        super().setUp()
        self.state_home = tempfile.mkdtemp(prefix="lendlist-e2e-state-")
        self.addCleanup(shutil.rmtree, self.state_home, ignore_errors=True)

    def launch(self, x=None, program=None, data=OLD):
        program = Program(x or self.x, data=data, program=program,
                          environment={"XDG_STATE_HOME": self.state_home})
        program.start()
        self.addCleanup(program.stop)
        return program

    def wrapper(self, *lines):
        """A shell script that starts the program as `lines` say ({program} is its path)."""
        folder = tempfile.mkdtemp(prefix="lendlist-e2e-wrapper-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, "lendlist-wrapper")
        with open(path, "w") as script:
            script.write("#!/bin/sh\n" + "".join(
                line.format(program=os.path.abspath(PROGRAM)) + "\n" for line in lines))
        os.chmod(path, 0o755)
        return path

    def add_drill(self, x, window, object_text="Drill", name="Anna"):
        """Adds an entry through the editor; the list then differs from the file."""
        x.click(window.at(*centre(NEW_BUTTON)))
        x.type(object_text)
        x.key("Return")
        x.type(name)
        x.key("Return")
        # Input is handled in order: once exit lights up under the pointer, the entry is in.
        x.move(window.at(*centre(EXIT_BUTTON)))
        wait_for(lambda: red_pixels(window, x.screenshot(), EXIT_BUTTON) > 50, "exit to light up")

    def rescue_copies(self):
        folder = os.path.join(self.state_home, "lendlist")
        return [os.path.join(folder, name) for name in sorted(os.listdir(folder))
                if ".rescue-" in name] if os.path.isdir(folder) else []



class WaysOut(Launching, EndToEndTest):

    # --- the list is saved ---------------------------------------------------------------------

    def test_the_x_server_going_away_saves_the_list(self):
        program = self.launch()
        self.add_drill(self.x, program.main_window())
        self.x.kill()
        self.assertEqual(program.wait_exit(), 0)  # saved: not the code 1 Qt ends it with
        self.assertIn("The X11 connection broke", program.console_output())
        self.assertEqual(program.data_file(), WITH_DRILL)
        self.assertEqual(self.rescue_copies(), [])

    def test_a_burst_of_termination_signals_saves_once_and_ends(self):
        program = self.launch()
        self.add_drill(self.x, program.main_window())
        pid = program.process.pid
        for number in range(3000):
            try:
                os.kill(pid, (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)[number % 3])
            except ProcessLookupError:
                break  # saved and ended in the middle of the burst
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), WITH_DRILL)

    def test_a_sighup_ignored_at_start_stays_ignored(self):
        wrapper = self.wrapper("trap '' HUP", "exec '{program}'")
        program = self.launch(program=wrapper)
        window = program.main_window()
        program.send_signal(signal.SIGHUP)
        # Still running, and taking input after the signal.
        self.add_drill(self.x, window)
        self.assertTrue(program.running())
        window.request_close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), WITH_DRILL)

    def test_sigterm_during_the_start_up_error_box_takes_the_close_path(self):
        # An unreadable file: the box before the window; the close path keeps the file it could
        # not read under its backup name. Root reads everything, so this runs as nobody then.
        user = UNPRIVILEGED if root() else None
        program = FaultProgram(self.x, user, data=OLD)
        self.addCleanup(program.stop)
        os.chmod(program.path("Data.bvk"), 0o200)
        program.start()
        box = program.error_box()
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)
        self.assertFalse(box.is_viewable())
        with open(program.path("Data.bvk.unread"), "rb") as kept:
            self.assertEqual(kept.read(), OLD)

    def test_two_programs_ended_together_keep_both_entries(self):
        # As at a session's end: both save at once, each over the file both loaded.
        for lines in (20, 300_000):
            with self.subTest(lines=lines), XServer() as x:
                data = b"".join(entry(f"Tool {n:06d}", "Di") for n in range(lines))
                first = self.launch(x, data=data)
                self.add_drill(x, first.main_window(), "Drill", "Anna")
                second = Program(x, program=None, environment={"XDG_STATE_HOME": self.state_home})
                shutil.rmtree(second.folder)
                second.folder = first.folder  # the same working folder
                second.start()
                self.addCleanup(second.stop)
                self.add_drill(x, second.main_window(), "Plane", "Ola")
                first.send_signal(signal.SIGTERM)
                second.send_signal(signal.SIGTERM)
                self.assertEqual(first.wait_exit(), 0)
                self.assertEqual(second.wait_exit(), 0)
                saved = first.data_file()
                # (assertIn would print megabytes)
                self.assertTrue(entry("Drill", "Anna") in saved, "the first one's entry is gone")
                self.assertTrue(entry("Plane", "Ola") in saved, "the second one's entry is gone")
                self.assertEqual(len(saved), len(data) + 2 * len(entry("Drill", "Anna")))
                self.assertEqual(sorted(os.listdir(first.folder)), ["Data.bvk"])
                second.folder = tempfile.mkdtemp()  # the first one removes the shared folder
                first.stop()
                second.stop()

    def test_started_with_the_standard_streams_closed_it_still_saves_on_sigterm(self):
        # Some launchers start programs so. Messages written to "standard error" (here Qt's
        # debug messages, many of them) would otherwise go into whatever took its number: the
        # X connection.
        wrapper = self.wrapper("exec '{program}' <&- >&- 2>&-")
        program = Program(self.x, data=OLD, program=wrapper,
                          environment={"XDG_STATE_HOME": self.state_home,
                                       "QT_LOGGING_RULES": "*.debug=true"})
        program.start()
        self.addCleanup(program.stop)
        self.add_drill(self.x, program.main_window())
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), WITH_DRILL)

    def test_every_other_signal_that_would_end_the_program_saves_the_list(self):
        for number in ENDING_SIGNALS:
            with self.subTest(signal=signal.Signals(number).name):
                program = self.launch()
                self.add_drill(self.x, program.main_window())
                program.send_signal(number)
                self.assertEqual(program.wait_exit(), 0)
                self.assertEqual(program.data_file(), WITH_DRILL)
                program.stop()

    def test_a_window_destroyed_from_outside_ends_the_program_through_its_way_out(self):
        for save_fails in (False, True):
            with self.subTest(save_fails=save_fails):
                shutil.rmtree(self.state_home, ignore_errors=True)
                program = self.launch()
                window = program.main_window()
                self.add_drill(self.x, window)
                if save_fails:
                    os.chmod(program.path("Data.bvk"), 0o444)
                self.x.xdotool("windowclose", window.id)  # XDestroyWindow
                self.assertEqual(program.wait_exit(), 1 if save_fails else 0)
                if save_fails:
                    self.assertEqual(program.data_file(), OLD)
                    [copy] = self.rescue_copies()
                    with open(copy, "rb") as rescued:
                        self.assertEqual(rescued.read(), WITH_DRILL)
                else:
                    self.assertEqual(program.data_file(), WITH_DRILL)
                program.stop()

    @unittest.skipUnless(shutil.which("gdb"), "needs gdb to call exit() inside the program")
    def test_exit_called_from_inside_saves_with_the_merge_it_needs(self):
        # As a library that ends the process calls it, on the GUI thread, outside every way out
        # the program knows of. exit() has destroyed that thread's thread-local objects (the
        # collation's buffers, which the merge with another program's entry sorts with) before
        # the program's exit hook saves.
        program = self.launch()
        self.add_drill(self.x, program.main_window())
        with open(program.path("Data.bvk"), "ab") as data:
            data.write(entry("Kite", "Dan"))
        # (gdb says the program ended inside the call it made, and fails: that is the point.)
        subprocess.run(["gdb", "-p", str(program.process.pid), "-batch", "-ex",
                        "call (void)exit(0)"], capture_output=True, timeout=TIMEOUT)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), WITH_DRILL[:-len(entry("Saw", "Cy"))]
                         + entry("Kite", "Dan") + entry("Saw", "Cy"))

    def test_with_standard_error_a_broken_pipe_the_list_is_kept(self):
        # Qt's warning that the X server has gone, and the reason a save failed, are written
        # there: the list must be kept first, and the program must live through the write.
        for way in ("the X server gone", "SIGTERM, the save failing"):
            with self.subTest(way=way), XServer() as x:
                shutil.rmtree(self.state_home, ignore_errors=True)
                program = BrokenPipeProgram(x, data=OLD,
                                            environment={"XDG_STATE_HOME": self.state_home})
                program.start()
                self.addCleanup(program.stop)
                self.add_drill(x, program.main_window())
                if way == "the X server gone":
                    x.kill()
                    self.assertEqual(program.wait_exit(), 0)
                    self.assertEqual(program.data_file(), WITH_DRILL)
                else:
                    os.chmod(program.path("Data.bvk"), 0o444)
                    program.send_signal(signal.SIGTERM)
                    self.assertEqual(program.wait_exit(), 1)
                    [copy] = self.rescue_copies()
                    with open(copy, "rb") as rescued:
                        self.assertEqual(rescued.read(), WITH_DRILL)
                program.stop()

    # --- a save that cannot succeed leaves a rescue copy ---------------------------------------

    def test_a_failed_save_on_the_way_out_leaves_a_rescue_copy(self):
        def folder_named_like_the_data_file(program):
            os.rename(program.path("Data.bvk"), program.path("moved"))
            os.mkdir(program.path("Data.bvk"))

        def working_folder_deleted(program):
            shutil.rmtree(program.folder)

        for way in ("SIGTERM", "the X server gone"):
            for cause in (folder_named_like_the_data_file, working_folder_deleted):
                with self.subTest(way=way, cause=cause.__name__), XServer() as x:
                    shutil.rmtree(self.state_home, ignore_errors=True)
                    program = self.launch(x)
                    self.add_drill(x, program.main_window())
                    cause(program)
                    if way == "SIGTERM":
                        program.send_signal(signal.SIGTERM)
                    else:
                        x.kill()
                    self.assertEqual(program.wait_exit(), 1)
                    copies = self.rescue_copies()
                    self.assertEqual(len(copies), 1)
                    with open(copies[0], "rb") as rescued:
                        self.assertEqual(rescued.read(), WITH_DRILL)
                    self.assertEqual(stat.S_IMODE(os.stat(copies[0]).st_mode), 0o600)
                    output = program.console_output()
                    self.assertIn("Cannot create file Data.bvk.", output)
                    self.assertIn(copies[0], output)
                    program.stop()


# The sanitizers' runtime checks a call by writing the memory it looks at into a pipe of its
# own: at the open-file limit it gets none, and takes every object for a broken one.
SANITIZED = os.environ.get("LENDLIST_E2E_SANITIZED") == "1"


@unittest.skipIf(SANITIZED, "the sanitizers need descriptors of their own for their checks")
class OpenFileLimit(Launching, EndToEndTest):
    """The open-file limit reached while the program runs (a leak elsewhere in the session, a
    limit lowered from outside), under a window manager."""

    window_manager = True

    def test_the_close_still_saves(self):
        program = self.launch()
        window = program.main_window()
        self.add_drill(self.x, window)
        open_file_limit_reached(program)
        window.request_close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), WITH_DRILL)

    def test_the_box_of_a_failed_close_shows_and_sigterm_then_keeps_the_list(self):
        program = self.launch()
        window = program.main_window()
        self.add_drill(self.x, window)
        os.chmod(program.path("Data.bvk"), 0o444)
        open_file_limit_reached(program)
        window.request_close()
        box = program.error_box()
        # Painted: the box's own light face, not the black of the screen behind a window that
        # was mapped but never drawn.
        wait_for(lambda: box.pixel(5, box.size()[1] - 5) != (0, 0, 0), "the box to be painted")
        program.confirm_error_box(box)
        self.assertTrue(window.is_viewable())
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 1)
        [copy] = self.rescue_copies()
        with open(copy, "rb") as rescued:
            self.assertEqual(rescued.read(), WITH_DRILL)

    def test_sigterm_is_taken_while_the_gui_thread_is_stuck_in_the_window_system(self):
        # The about window's first picture waits for a descriptor from the X server that the
        # limit drops: the GUI thread waits inside Qt for good. (At times the X library notices
        # the dropped descriptor itself and breaks the connection: the display's way out.)
        program = self.launch()
        window = program.main_window()
        self.add_drill(self.x, window)
        open_file_limit_reached(program)
        self.x.click(window.at(*centre(INFO_BUTTON)))

        def about_window_mapped():
            if not program.running():
                return True
            return any(shown.size() == ABOUT_WINDOW_SIZE for shown in program.windows())

        wait_for(about_window_mapped, "the about window, mapped")
        if program.running():
            program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), WITH_DRILL)


class OpenFileLimitUnderIcewm(OpenFileLimit):
    window_manager = "icewm"


class OpenFileLimitUnderXfwm4(OpenFileLimit):
    window_manager = "xfwm4"


class WaylandCompositorGone(WaylandCase):
    """Qt ends the program at once (_exit) when the compositor goes; the list is saved before."""

    def test_the_compositor_going_away_saves_the_list(self):
        process = self.start(b"saw\r\nhammer\r\n")
        wait_for(self.shown, "the main window on the compositor")
        self.server.process.kill()
        self.server.process.wait()
        self.assertEqual(process.wait(TIMEOUT), 0)  # saved
        self.assertIn("The Wayland connection broke", self.console_output())
        with open(os.path.join(self.folder, "Data.bvk"), "rb") as saved:
            self.assertEqual(saved.read(), b"hammer\r\nsaw\r\n")


if __name__ == "__main__":
    unittest.main()
