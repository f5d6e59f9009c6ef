"""Start-up and the ways the program ends, checked on the bytes of Data.bvk."""

import os
import shutil
import signal
import tempfile
import unittest

from harness import PROGRAM, EndToEndTest, wait_for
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
