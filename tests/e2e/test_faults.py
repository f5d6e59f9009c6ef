"""The data file against a hostile system, at program level: nothing the user has is ever lost.

Each case runs the real program, makes its save (or its load) fail in one way, checks that the
error box appears, that the window stays open and that "Data.bvk" is untouched, then removes the
cause and checks that the next close saves the list whole. Every case runs twice: as root (CI's
user) and as user 65534 (nobody) through setpriv; a folder that root cannot write is a read-only
bind mount in a mount namespace of the program's own, since root passes every permission.
"""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness import DATA_FILE, EndToEndTest, Program, wait_for
from layout import (BLACK, DEL_BUTTON, EMBLEM, MAIN_WINDOW_SIZE, NEW_BUTTON, SKIN_RED, centre,
                    row)

UNPRIVILEGED = 65534
_MOTIF_FUNCTIONS = 1  # _MOTIF_WM_HINTS: flags, then functions
_MOTIF_ALL, _MOTIF_MINIMIZE, _MOTIF_MAXIMIZE = 1, 8, 16


def entry(object_text, name):
    return object_text.ljust(35).encode() + b" " + name.ljust(15).encode() + b"\r\n"


OLD = entry("Anvil", "Bo") + entry("Drill", "Anna") + entry("Saw", "Cy")
NEW_LIST = OLD[len(entry("Anvil", "Bo")):]  # after the first entry is deleted


def root():
    return os.geteuid() == 0


def why_no_private_mounts():
    """Why no mount namespace of its own can be made here with a bind mount in it (a container
    that forbids them, say), or None where one can."""
    folder = tempfile.mkdtemp(prefix="lendlist-e2e-namespace-")
    try:
        tried = subprocess.run(["unshare", "-m", "--propagation", "private", "mount", "--bind",
                                folder, folder], capture_output=True, text=True)
    except OSError as error:
        return str(error)
    finally:
        os.rmdir(folder)
    return None if tried.returncode == 0 else (tried.stderr.strip() or "unshare failed")


class FaultProgram(Program):
    """The program as a chosen user, optionally in a mount namespace of its own in which its
    working folder is a bind mount that can be made read-only."""

    def __init__(self, x, user, namespace=False, **options):
        super().__init__(x, **options)
        self.user, self.namespace = user, namespace
        # Rescue copies go to a folder of the test's own, not to the home folder of its user.
        self.state_folder = tempfile.mkdtemp(prefix="lendlist-e2e-state-")

    def rescue_copies(self):
        folder = os.path.join(self.state_folder, "lendlist")
        return sorted(name for name in os.listdir(folder) if ".rescue-" in name) \
            if os.path.isdir(folder) else []

    def stop(self):
        try:
            super().stop()
        finally:
            shutil.rmtree(self.state_folder, ignore_errors=True)

    def start(self):
        if self.user is not None:
            for path in (self.folder, self.runtime_folder, self.state_folder,
                         self.path(DATA_FILE)):
                if os.path.lexists(path):
                    os.chown(path, self.user, self.user)
        command = [self.program]
        if self.namespace:
            command = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                       'mount --bind "$1" "$1" && cd "$1" && exec "$2"', "sh",
                       self.folder, self.program]
        if self.user is not None:
            command = ["setpriv", f"--reuid={self.user}", f"--regid={self.user}",
                       "--clear-groups"] + command
        self.output = tempfile.TemporaryFile()
        env = self._x.environment(XDG_RUNTIME_DIR=self.runtime_folder, QT_QPA_PLATFORM="xcb",
                                  XDG_STATE_HOME=self.state_folder, LC_ALL="C.UTF-8",
                                  **self._environment)
        self.process = subprocess.Popen(command, cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def remount_folder(self, mode):
        subprocess.run(["nsenter", "-t", str(self.process.pid), "-m", "mount", "-o",
                        f"remount,bind,{mode}", self.folder], check=True)


class Faults:
    """The cases; a subclass says as which user they run."""

    user = None  # None: as the user running the tests

    def launch(self, data=OLD, namespace=False):
        program = FaultProgram(self.x, self.user, namespace=namespace, data=data)
        program.start()
        self.addCleanup(program.stop)
        return program

    def delete_first_entry(self, window):
        self.x.click(window.at(*row(0)))
        wait_for(lambda: window.pixel(*row(0)) == SKIN_RED, "the first row to be selected")
        self.x.click(window.at(*centre(DEL_BUTTON)))
        wait_for(lambda: window.pixel(*row(0)) == BLACK, "the first entry to go")

    def close_fails(self, program, window, what):
        """A close that must fail: the box, the window still open, the old file untouched."""
        window.request_close()
        box = program.error_box()
        self.assertTrue(program.running(), what)
        self.assertTrue(window.is_viewable(), what)
        self.assertEqual(program.data_file(), OLD, what)
        program.confirm_error_box(box)
        self.assertTrue(window.is_viewable(), what)

    def close_saves(self, program, window, expected, what, failed_first=True):
        window.request_close()
        self.assertEqual(program.wait_exit(), 0, what)
        self.assertEqual(program.data_file(), expected, what)
        before = ("the error box, the window stayed open, Data.bvk untouched; once mended "
                  if failed_first else "")
        print(f"\n{self.who()}: {what}: {before}the close saved all "
              f"{len(expected.splitlines())} entries whole, none lost")

    def who(self):
        return "as root" if self.user is None and root() else f"as user {self.user or os.geteuid()}"

    def save_fails_until_mended(self, what, break_it, mend_it, namespace=False):
        program = self.launch(namespace=namespace)
        window = program.main_window()
        self.delete_first_entry(window)
        break_it(program)
        self.close_fails(program, window, what)
        self.close_fails(program, window, what + " (again)")
        mend_it(program)
        self.close_saves(program, window, NEW_LIST, what)

    # --- the cases -------------------------------------------------------------------------

    def test_text_after_a_nul_at_start_is_told_and_kept_beside_the_list(self):
        # The list leaves the text after the NUL out; a box says so before the window shows,
        # and the close keeps the whole file beside the saved list.
        original = OLD + b"\0" + entry("Zither", "Zoe")
        program = self.launch(data=original)
        program.confirm_error_box(program.error_box())
        window = program.main_window()
        self.close_saves(program, window, OLD, "Data.bvk with text after a NUL at start",
                         failed_first=False)
        with open(program.path(DATA_FILE + ".unread"), "rb") as kept:
            self.assertEqual(kept.read(), original)

    def test_read_only_file(self):
        self.save_fails_until_mended(
            "read-only Data.bvk",
            lambda p: os.chmod(p.path(DATA_FILE), 0o444),
            lambda p: os.chmod(p.path(DATA_FILE), 0o644))

    def test_folder_named_like_the_data_file(self):
        def break_it(program):
            os.rename(program.path(DATA_FILE), program.path("moved"))
            os.mkdir(program.path(DATA_FILE))
            with open(program.path("moved"), "rb") as moved:  # close_fails looks at Data.bvk
                self.moved = moved.read()

        def mend_it(program):
            os.rmdir(program.path(DATA_FILE))
            os.rename(program.path("moved"), program.path(DATA_FILE))

        program = self.launch()
        window = program.main_window()
        self.delete_first_entry(window)
        break_it(program)
        window.request_close()
        program.confirm_error_box(program.error_box())
        self.assertTrue(window.is_viewable())
        self.assertTrue(os.path.isdir(program.path(DATA_FILE)))
        self.assertEqual(self.moved, OLD)
        mend_it(program)
        self.close_saves(program, window, NEW_LIST, "a folder named Data.bvk")

    def test_working_folder_not_writable(self):
        if self.user is None and root():
            refused = why_no_private_mounts()
            if refused:
                self.skipTest("NOT RUN: a read-only working folder needs a mount namespace of "
                              f"the program's own, which this system refuses: {refused}")
            self.save_fails_until_mended(
                "working folder mounted read-only",
                lambda p: p.remount_folder("ro"), lambda p: p.remount_folder("rw"), namespace=True)
        else:
            # No temporary file can be made beside Data.bvk, but Data.bvk itself can be written:
            # it is rewritten in place, after a rescue copy that goes once the file is whole.
            program = self.launch()
            window = program.main_window()
            self.delete_first_entry(window)
            before = os.stat(program.path(DATA_FILE)).st_ino
            os.chmod(program.folder, 0o555)
            self.addCleanup(os.chmod, program.folder, 0o700)
            self.close_saves(program, window, NEW_LIST, "working folder without write permission",
                             failed_first=False)
            self.assertEqual(os.stat(program.path(DATA_FILE)).st_ino, before)
            self.assertEqual(sorted(os.listdir(program.folder)), [DATA_FILE])
            self.assertEqual(program.rescue_copies(), [])

    def test_disk_full_in_the_middle_of_the_write(self):
        def limit(program, size):
            # Only the program's own user may change its limits (root may lack CAP_SYS_RESOURCE).
            command = ["prlimit", f"--pid={program.process.pid}", f"--fsize={size}:unlimited"]
            if self.user is not None:
                command = ["setpriv", f"--reuid={self.user}", f"--regid={self.user}",
                           "--clear-groups"] + command
            subprocess.run(command, check=True)
        self.save_fails_until_mended(
            "file size limit in the middle of the write",
            lambda p: limit(p, len(NEW_LIST) // 2), lambda p: limit(p, "unlimited"))

    def test_file_changed_by_another_program_is_merged_into_the_list(self):
        # Their lines, less the one deleted here. A file that cannot be read whole (text after a
        # NUL) cannot be merged: it is kept beside the list.
        with_zither = OLD + entry("Zither", "Zoe")
        with_hammer = entry("Hammer", "Hal") + OLD
        unreadable = OLD + b"\0" + entry("Zither", "Zoe")
        for how, theirs, merged in (
                ("rewritten in place", with_zither, NEW_LIST + entry("Zither", "Zoe")),
                ("replaced by a new file", with_hammer,
                 entry("Drill", "Anna") + entry("Hammer", "Hal") + entry("Saw", "Cy")),
                ("given text after a NUL", unreadable, NEW_LIST)):
            with self.subTest(how=how):
                program = self.launch()
                window = program.main_window()
                self.delete_first_entry(window)
                if how == "replaced by a new file":
                    with open(program.path("other"), "wb") as data:
                        data.write(theirs)
                    if self.user is not None:
                        os.chown(program.path("other"), self.user, self.user)
                    os.replace(program.path("other"), program.path(DATA_FILE))
                else:
                    with open(program.path(DATA_FILE), "r+b") as data:
                        data.write(theirs)
                self.close_saves(program, window, merged, f"Data.bvk {how} while it ran",
                                 failed_first=False)
                kept = sorted(os.listdir(program.folder))
                if how == "given text after a NUL":
                    self.assertEqual(kept, [DATA_FILE, DATA_FILE + ".changed"])
                    with open(program.path(DATA_FILE + ".changed"), "rb") as backup:
                        self.assertEqual(backup.read(), theirs, how)
                else:
                    self.assertEqual(kept, [DATA_FILE], how)
                program.stop()

    def test_fifo_named_like_the_data_file_is_neither_read_nor_replaced(self):
        program = FaultProgram(self.x, self.user, data=None)
        self.addCleanup(program.stop)
        os.mkfifo(program.path(DATA_FILE))
        program.start()
        program.confirm_error_box(program.error_box())  # "Cannot open file Data.bvk"
        window = program.main_window()
        window.request_close()
        program.confirm_error_box(program.error_box())  # "Cannot create file Data.bvk"
        self.assertTrue(window.is_viewable())
        self.assertTrue(stat.S_ISFIFO(os.lstat(program.path(DATA_FILE)).st_mode))
        self.assertEqual(sorted(os.listdir(program.folder)), [DATA_FILE])
        print(f"\n{self.who()}: a FIFO named Data.bvk: the start shows the error box and the "
              f"window; the close refuses to replace it")


class FaultsAsRoot(Faults, EndToEndTest):
    """As root, or as whoever runs the tests when that is not root."""


class FaultsAsUnprivilegedUser(Faults, EndToEndTest):
    user = UNPRIVILEGED if root() else None

    def test_unreadable_file_at_start_is_kept_under_its_backup_name(self):
        # Root reads any file, so this case is only meaningful for a user without privileges.
        program = self.launch(data=OLD)
        os.chmod(program.path(DATA_FILE), 0o200)  # writable, not readable
        program.stop()
        program = FaultProgram(self.x, self.user, data=None)
        self.addCleanup(program.stop)
        with open(program.path(DATA_FILE), "wb") as data:
            data.write(OLD)
        os.chmod(program.path(DATA_FILE), 0o200)
        program.start()
        program.confirm_error_box(program.error_box())
        window = program.main_window()
        self.x.click(window.at(*centre(NEW_BUTTON)))
        self.x.type("Hammer")
        self.x.key("Return")
        self.x.type("Kim")
        self.x.key("Return")
        window.request_close()
        self.assertEqual(program.wait_exit(), 0)
        with open(program.path(DATA_FILE + ".unread"), "rb") as kept:
            self.assertEqual(kept.read(), OLD)
        os.chmod(program.path(DATA_FILE), 0o600)
        self.assertEqual(program.data_file(), entry("Hammer", "Kim"))
        print(f"\n{self.who()}: unreadable Data.bvk at start: the error box, an empty list; the "
              f"close kept all {len(OLD.splitlines())} old entries as Data.bvk.unread and saved "
              f"the new one")


class ErrorBoxLook(EndToEndTest):
    """The box as a window manager shows it: a plain dialog over the main window."""

    window_manager = True

    def assert_plain_dialog_over(self, box, main_centre):
        # What the program asks of every window manager: move and close, nothing to minimise,
        # maximise or resize (openbox keeps its own minimise button on every dialog).
        flags, functions = self.x.connection.property(box.id, "_MOTIF_WM_HINTS")[:2]
        self.assertTrue(flags & _MOTIF_FUNCTIONS)
        self.assertEqual(functions & (_MOTIF_MINIMIZE | _MOTIF_MAXIMIZE | _MOTIF_ALL), 0)
        allowed = self.x.connection.property(box.id, "_NET_WM_ALLOWED_ACTIONS") or []
        names = {self.x.connection.atom(name): name for name in (
            "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
            "_NET_WM_ACTION_RESIZE")}
        offered = {names.get(atom) for atom in allowed}
        self.assertEqual(offered & set(names.values()), set())
        # No taskbar entry of its own (icewm lists transient windows unless they ask not to).
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.x.connection.state(box.id))
        left, top, width, height = box.geometry()
        self.assertLessEqual(abs(left + width / 2 - main_centre[0]), 1)
        self.assertLessEqual(abs(top + height / 2 - main_centre[1]), 1)
        self.assert_stays_in_sight(box)

    def assert_stays_in_sight(self, box):
        """Minimising the box, as its frame's button or a taskbar asks for it, leaves it in
        sight. (Maximising is refused by the window manager already: see the allowed actions.)"""
        connection = self.x.connection
        connection.watch_properties(box.id)
        connection.ask_window_manager(box.id, "WM_CHANGE_STATE", [3])  # IconicState
        # The window manager notes every change of the box's state in WM_STATE.
        wait_for(lambda: connection.property_changes(box.id, "WM_STATE"),
                 "the window manager to minimise the box")
        wait_for(lambda: box.is_viewable()
                 and connection.property(box.id, "WM_STATE")[0] == 1,  # NormalState
                 "the box to come back")

    def test_box_of_a_failed_close(self):
        program = self.start(data=OLD)
        window = program.main_window()
        # Away from the screen's centre.
        self.x.drag(window.at(*EMBLEM), window.at(EMBLEM[0] + 100, EMBLEM[1] + 200))
        wait_for(lambda: window.position() == (275, 477), "the main window to move")
        os.rename(program.path(DATA_FILE), program.path("moved"))
        os.mkdir(program.path(DATA_FILE))
        window.request_close()
        box = program.error_box()
        self.assertEqual(self.x.connection.property(box.id, "WM_TRANSIENT_FOR")[0], window.id)
        self.assert_plain_dialog_over(box, window.at(MAIN_WINDOW_SIZE[0] // 2,
                                                     MAIN_WINDOW_SIZE[1] // 2))
        program.confirm_error_box(box)
        self.assertTrue(window.is_viewable())

    def test_box_at_start(self):
        user = UNPRIVILEGED if root() else None
        program = FaultProgram(self.x, user, data=OLD)
        self.addCleanup(program.stop)
        os.chmod(program.path(DATA_FILE), 0o200)  # writable, not readable
        program.start()
        box = program.error_box()
        # Over where the main window then shows: the centre of the screen.
        self.assert_plain_dialog_over(box, (1024 // 2, 768 // 2))
        program.confirm_error_box(box)
        window = program.main_window()
        self.assertEqual(window.position(), (175, 277))


if __name__ == "__main__":
    unittest.main()
