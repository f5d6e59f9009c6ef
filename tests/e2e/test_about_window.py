"""The about window under real input: where it opens, its links, its closing, and the main
window while it is shown."""

import os
import shutil
import stat
import tempfile
import unittest

from gif_reader import read_gif
from harness import EMBLEM, EndToEndTest, red_pixels, wait_for
from test_editor import EXIT, NEW, entries
from test_frame import size_limits

ABOUT_SIZE = (371, 185)
INFO = (596, 15, 27, 27)  # left, top, width, height in the main window
INFO_CENTRE = (596 + 13, 15 + 13)
# In the about window.
OK = (147, 144, 77, 27)
ON_OK = (147 + 38, 144 + 13)
ON_TOLVAR = (104 + 82, 81 + 8)
ON_SHARED_ROW = (150, 107)  # tolvar's last row and brenmoor's first: brenmoor's
ON_BACKGROUND = (20, 20)
BACKGROUND = read_gif(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                   "skin", "about", "background.gif"))
FIRST_ADDRESS = "https://tolvar.example.org/"
SECOND_ADDRESS = "https://brenmoor.example.org/"


class AboutWindow(EndToEndTest):

    def setUp(self):
        super().setUp()
        # A browser command that only writes down what it is asked to open.
        self.bin = tempfile.mkdtemp(prefix="lendlist-e2e-bin-")
        self.opened = os.path.join(self.bin, "opened")
        script = os.path.join(self.bin, "xdg-open")
        with open(script, "w") as out:
            out.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{self.opened}"\n')
        os.chmod(script, stat.S_IRWXU)
        self.addCleanup(shutil.rmtree, self.bin, ignore_errors=True)

    def main_window(self, **options):
        path = self.bin + os.pathsep + os.environ.get("PATH", "")
        self.program = self.start(environment={"PATH": path}, **options)
        return self.program.main_window()

    def open_about(self, window):
        self.x.click(window.at(*INFO_CENTRE))
        return self.program.wait_for_window(lambda w: w.size() == ABOUT_SIZE, "the about window")

    def wait_painted(self, about):
        width, _, pixels = BACKGROUND
        expected = pixels[ON_BACKGROUND[1] * width + ON_BACKGROUND[0]]
        wait_for(lambda: about.pixel(*ON_BACKGROUND) == expected, "the about window painted")

    def opened_addresses(self):
        try:
            with open(self.opened) as recorded:
                return recorded.read().splitlines()
        except FileNotFoundError:
            return []

    def test_opens_at_its_offset_from_the_dragged_main_window(self):
        window = self.main_window()
        left, top = window.position()
        self.x.drag(window.at(*EMBLEM), window.at(EMBLEM[0] + 90, EMBLEM[1] - 50))
        wait_for(lambda: window.position() == (left + 90, top - 50), "the main window to move")

        about = self.open_about(window)
        self.assertEqual(about.geometry(), (left + 90 + 200, top - 50 + 18) + ABOUT_SIZE)

    def test_kept_inside_the_screen_below_a_low_main_window(self):
        window = self.main_window()
        left, top = window.position()
        self.x.drag(window.at(*EMBLEM), window.at(EMBLEM[0], EMBLEM[1] + 300))
        wait_for(lambda: window.position() == (left, top + 300), "the main window to move")

        about = self.open_about(window)
        self.assertEqual(about.geometry(),
                         (left + 200, self.x.size[1] - ABOUT_SIZE[1]) + ABOUT_SIZE)
        self.x.click(about.at(*ON_OK))
        wait_for(lambda: not about.is_viewable(), "the about window to go")

    def test_size_is_fixed_for_the_window_manager(self):
        about = self.open_about(self.main_window())
        self.assertEqual(size_limits(about), (ABOUT_SIZE, ABOUT_SIZE))

    def test_buttons_rest_when_it_is_shown_again(self):
        window = self.main_window()
        about = self.open_about(window)
        self.wait_painted(about)
        at_rest = red_pixels(about, self.x.screenshot(), OK)
        self.x.move(about.at(*ON_OK))
        wait_for(lambda: red_pixels(about, self.x.screenshot(), OK) > at_rest + 50,
                 "ok to light up")
        self.x.click(about.at(*ON_OK))
        wait_for(lambda: not about.is_viewable(), "the about window to go")

        about = self.open_about(window)  # the pointer now on info, away from ok
        self.wait_painted(about)
        self.assertEqual(red_pixels(about, self.x.screenshot(), OK), at_rest)

    def test_links_run_the_browser_with_their_address_on_every_click(self):
        window = self.main_window()
        about = self.open_about(window)
        self.x.click(about.at(*ON_TOLVAR))
        wait_for(lambda: self.opened_addresses() == [FIRST_ADDRESS], "the first address")
        self.x.click(about.at(ON_TOLVAR[0] + 40, ON_TOLVAR[1]))
        wait_for(lambda: self.opened_addresses() == [FIRST_ADDRESS] * 2, "the first address again")
        self.x.click(about.at(*ON_SHARED_ROW))
        wait_for(lambda: self.opened_addresses() == [FIRST_ADDRESS] * 2 + [SECOND_ADDRESS],
                 "the second address")
        self.assertTrue(about.is_viewable())

    def test_keys_do_nothing_and_ok_closes_it(self):
        window = self.main_window()
        about = self.open_about(window)
        self.x.key("Escape", "Return", "Tab")
        self.x.click(about.at(20, 20))  # the background: no drag, no close
        self.assertTrue(about.is_viewable())
        self.assertEqual(about.position(), window.at(200, 18))
        self.x.click(about.at(*ON_OK))
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.assertEqual(self.opened_addresses(), [])

    def test_close_request_closes_it_like_ok(self):
        window = self.main_window()
        about = self.open_about(window)
        if self.x.window_manager:
            self.x.key("alt+F4")
        else:
            about.request_close()
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.assertTrue(self.program.running())
        self.assertTrue(window.is_viewable())

    def open_about_from_lit_info(self):
        """Lights info under the pointer and clicks it, the pointer staying there; returns the
        main window, the painted about window and info's red pixels at rest."""
        window = self.main_window()
        self.x.move(window.at(300, 20))
        at_rest = red_pixels(window, self.x.screenshot(), INFO)
        self.x.move(window.at(*INFO_CENTRE))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), INFO) > at_rest + 50,
                 "info to light up")
        about = self.open_about(window)
        self.wait_painted(about)
        return window, about, at_rest

    def test_main_window_buttons_rest_and_take_no_clicks_meanwhile(self):
        window, about, at_rest = self.open_about_from_lit_info()
        # The pointer has not moved off info: it stays lit until the pointer reaches the about
        # window.
        self.assertGreater(red_pixels(window, self.x.screenshot(), INFO), at_rest + 50)
        self.x.move(about.at(30, 30))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), INFO) == at_rest, "info to rest")

        self.x.click(window.at(*EXIT))  # uncovered, but the main window takes no input now
        self.x.click(about.at(*ON_OK))
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.assertTrue(self.program.running())

    def test_info_lit_under_a_still_pointer_rests_once_the_pointer_moves_off(self):
        window, about, at_rest = self.open_about_from_lit_info()
        about.request_close()  # the pointer never left info
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.assertGreater(red_pixels(window, self.x.screenshot(), INFO), at_rest + 50)
        self.x.move(window.at(300, 20))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), INFO) == at_rest, "info to rest")

    def test_closing_gives_the_keyboard_back_to_the_open_editor(self):
        window = self.main_window(data=b"")
        self.x.click(window.at(*NEW))
        self.x.type("Dr")
        about = self.open_about(window)
        self.x.click(about.at(*ON_OK))
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.x.type("ill")
        self.x.key("Return")
        self.x.type("Anna")
        self.x.key("Return")
        self.x.click(window.at(*EXIT))
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual(self.program.data_file(), entries(("Drill", "Anna")))


class WithOpenbox(AboutWindow):
    window_manager = True


if __name__ == "__main__":
    unittest.main()
