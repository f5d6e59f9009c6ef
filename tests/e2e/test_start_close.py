"""Start-up and the ways the program ends, checked on the bytes of Data.bvk."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import PROGRAM, EndToEndTest, Program, wait_for
from layout import EXIT_BUTTON, centre


def line(obj, name):
    return obj.ljust(35).encode() + b" " + name.ljust(15).encode()


APPLE, PEAR, PLUM = line("apple", "Ann"), line("pear", "Bob"), line("plum", "Cy")


class StartAndClose(EndToEndTest):

    def test_without_data_file_a_close_writes_an_empty_one(self):
        program = self.start()
        program.main_window().request_close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), b"")

    def test_close_writes_the_lines_sorted_with_crlf(self):
        program = self.start(data=PLUM + b"\n" + APPLE + b"\r" + PEAR)
        program.main_window().request_close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), APPLE + b"\r\n" + PEAR + b"\r\n" + PLUM + b"\r\n")

    def test_the_window_carries_its_icon_in_three_sizes(self):
        program = self.start()
        window = program.main_window()

        def icon_sizes():
            value = self.x.connection.property(window.id, "_NET_WM_ICON")
            sizes, at = [], 0
            while value and at + 2 <= len(value):  # width, height, then their pixels
                sizes.append((value[at], value[at + 1]))
                at += 2 + value[at] * value[at + 1]
            return sizes or None

        self.assertEqual(wait_for(icon_sizes, "the window icon"), [(16, 16), (32, 32), (48, 48)])

    def test_a_failed_save_keeps_the_program_running_until_a_close_succeeds(self):
        program = self.start()
        os.mkdir(program.path("Data.bvk"))
        window = program.main_window()

        window.request_close()
        box = program.error_box()
        self.assertEqual(box.title(), "Lendlist")
        self.assertEqual(window.title(), "Lendlist")
        self.assertTrue(program.running())
        self.assertTrue(window.is_viewable())

        program.confirm_error_box(box)

        # The exit button is a close request like any other: the box again, the window stays.
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        box = program.error_box()
        os.rmdir(program.path("Data.bvk"))
        program.confirm_error_box(box)
        self.assertTrue(program.running())
        self.assertTrue(window.is_viewable())

        window.request_close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), b"")

    def test_termination_signals_save_and_end(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                program = self.start(data=PEAR + b"\r\n" + APPLE + b"\n")
                program.main_window()
                program.send_signal(number)
                self.assertEqual(program.wait_exit(), 0)
                self.assertEqual(program.data_file(), APPLE + b"\r\n" + PEAR + b"\r\n")


class CloseByAltF4:
    """Alt+F4 closes by the close path: under a window manager through its close command, and
    without one the window takes the key itself."""

    def test_alt_f4_closes_by_the_close_path(self):
        program = self.start(data=PEAR + b"\n" + APPLE)
        window = program.main_window()
        wait_for(lambda: self.x.connection.focus() == window.id, "the main window's focus")
        self.x.key("alt+F4")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), APPLE + b"\r\n" + PEAR + b"\r\n")


class CloseByAltF4UnderAWindowManager(CloseByAltF4, EndToEndTest):
    window_manager = True


class CloseByAltF4WithoutAWindowManager(CloseByAltF4, EndToEndTest):
    pass


class ReadmeMergeRecipe(EndToEndTest):
    """The README's recipe for merging a file kept beside Data.bvk, run as written: every line
    of both comes back, also those after a NUL byte (the reason such a file is kept)."""

    def test_the_recipe_keeps_every_line(self):
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "README.md")
        with open(readme) as text:
            commands = [line.strip() for line in text if line.startswith("    cat ~/Data.bvk ")]
        self.assertEqual(len(commands), 1, "the README's merge recipe")
        home = tempfile.mkdtemp(prefix="lendlist-e2e-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        with open(os.path.join(home, "Data.bvk"), "wb") as data:
            data.write(APPLE + b"\r\n")
        with open(os.path.join(home, "Data.bvk.changed"), "wb") as changed:
            changed.write(PEAR + b"\r\n\0" + PLUM + b"\r\n")

        program = Program(self.x)
        self.addCleanup(program.stop)
        subprocess.run(["sh", "-ec", commands[0]], cwd=program.folder,
                       env=dict(os.environ, HOME=home), check=True)
        program.start()
        program.main_window().request_close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(),
                         APPLE + b"\r\n" + PEAR + b"\r\n" + PLUM + b"\r\n")


class ApplicationTitle(EndToEndTest):

    def test_title_comes_from_the_program_file_name(self):
        folder = tempfile.mkdtemp(prefix="lendlist-e2e-copy-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        copy = os.path.join(folder, "MyList")
        shutil.copy2(PROGRAM, copy)

        program = self.start(program=copy)
        os.mkdir(program.path("Data.bvk"))
        window = program.main_window()
        self.assertEqual(window.title(), "Mylist")
        window.request_close()
        self.assertEqual(program.error_box().title(), "Mylist")


if __name__ == "__main__":
    unittest.main()
