"""The about window under real input: where it opens, its links, its closing, and the main
window while it is shown."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness import EndToEndTest, red_pixels, skin_picture, wait_for
from layout import (ABOUT_OK_BUTTON, ABOUT_WINDOW_SIZE, EMBLEM, EXIT_BUTTON, FIRST_LINK,
                    INFO_BUTTON, NEW_BUTTON, SECOND_LINK, TITLE, centre)
from test_editor import entries
from test_frame import size_limits

# In the about window.
ON_FIRST_LINK = (centre(FIRST_LINK)[0], FIRST_LINK[1] + 8)
# The first link's last row and the second's first: the second's.
ON_SHARED_ROW = (150, SECOND_LINK[1])
ON_BACKGROUND = (20, 20)
BACKGROUND = skin_picture("about/background.gif")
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
        self.x.click(window.at(*centre(INFO_BUTTON)))
        return self.program.wait_for_window(lambda w: w.size() == ABOUT_WINDOW_SIZE,
                                            "the about window")

    def wait_painted(self, about):
        expected = BACKGROUND.getpixel(ON_BACKGROUND)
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
        self.assertEqual(about.geometry(), (left + 90 + 200, top - 50 + 18) + ABOUT_WINDOW_SIZE)

    def test_kept_inside_the_screen_below_a_low_main_window(self):
        window = self.main_window()
        left, top = window.position()
        self.x.drag(window.at(*EMBLEM), window.at(EMBLEM[0], EMBLEM[1] + 300))
        wait_for(lambda: window.position() == (left, top + 300), "the main window to move")

        about = self.open_about(window)
        self.assertEqual(about.geometry(),
                         (left + 200, self.x.size[1] - ABOUT_WINDOW_SIZE[1]) + ABOUT_WINDOW_SIZE)
        self.x.click(about.at(*centre(ABOUT_OK_BUTTON)))
        wait_for(lambda: not about.is_viewable(), "the about window to go")

    def test_size_is_fixed_for_the_window_manager(self):
        about = self.open_about(self.main_window())
        self.assertEqual(size_limits(about), (ABOUT_WINDOW_SIZE, ABOUT_WINDOW_SIZE))

    def test_window_switchers_name_it_as_screen_readers_do(self):
        about = self.open_about(self.main_window())
        self.assertEqual(about.title(), "About Lendlist")
        shown = self.x.connection.property(about.id, "_NET_WM_VISIBLE_NAME")  # openbox's
        if shown is not None:
            self.assertEqual(bytes(shown).decode(), "About Lendlist")

    def test_it_has_no_taskbar_entry_of_its_own_also_when_shown_again(self):
        # Transient for the main window, and asking taskbars and pagers to skip it (icewm
        # lists transient windows too unless they ask so).
        window = self.main_window()
        for showing in (1, 2):
            about = self.open_about(window)
            self.assertEqual(self.x.connection.property(about.id, "WM_TRANSIENT_FOR")[0],
                             window.id)
            self.assertLessEqual({"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
                                 self.x.connection.state(about.id), f"showing {showing}")
            self.x.key("alt+F4")
            wait_for(lambda: not about.is_viewable(), "the about window to go")
            self.x.move(window.at(*TITLE))  # a fresh motion to the info button next time

    def test_buttons_rest_when_it_is_shown_again(self):
        window = self.main_window()
        about = self.open_about(window)
        self.wait_painted(about)
        at_rest = red_pixels(about, self.x.screenshot(), ABOUT_OK_BUTTON)
        self.x.move(about.at(*centre(ABOUT_OK_BUTTON)))
        wait_for(lambda: red_pixels(about, self.x.screenshot(), ABOUT_OK_BUTTON) > at_rest + 50,
                 "ok to light up")
        self.x.click(about.at(*centre(ABOUT_OK_BUTTON)))
        wait_for(lambda: not about.is_viewable(), "the about window to go")

        about = self.open_about(window)  # the pointer now on info, away from ok
        self.wait_painted(about)
        self.assertEqual(red_pixels(about, self.x.screenshot(), ABOUT_OK_BUTTON), at_rest)

    def test_links_run_the_browser_with_their_address_on_every_click(self):
        window = self.main_window()
        about = self.open_about(window)
        self.x.click(about.at(*ON_FIRST_LINK))
        wait_for(lambda: self.opened_addresses() == [FIRST_ADDRESS], "the first address")
        self.x.click(about.at(ON_FIRST_LINK[0] + 40, ON_FIRST_LINK[1]))
        wait_for(lambda: self.opened_addresses() == [FIRST_ADDRESS] * 2, "the first address again")
        self.x.click(about.at(*ON_SHARED_ROW))
        wait_for(lambda: self.opened_addresses() == [FIRST_ADDRESS] * 2 + [SECOND_ADDRESS],
                 "the second address")
        self.assertTrue(about.is_viewable())

    def test_keys_do_nothing_and_ok_closes_it(self):
        window = self.main_window()
        about = self.open_about(window)
        self.x.key("Escape", "Return", "Tab")
        self.x.click(about.at(*ON_BACKGROUND))  # no drag, no close
        self.assertTrue(about.is_viewable())
        self.assertEqual(about.position(), window.at(200, 18))
        self.x.click(about.at(*centre(ABOUT_OK_BUTTON)))
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.assertEqual(self.opened_addresses(), [])

    def test_close_request_closes_it_like_ok(self):
        window = self.main_window()
        about = self.open_about(window)
        about.request_close()
        self.assert_closed_like_ok(window, about)

    def test_alt_f4_closes_it_like_ok(self):
        # The window manager's close command, or without one the window's own key.
        window = self.main_window()
        about = self.open_about(window)
        self.x.key("alt+F4")
        self.assert_closed_like_ok(window, about)

    def assert_closed_like_ok(self, window, about):
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.assertTrue(self.program.running())
        self.assertTrue(window.is_viewable())

    def open_about_from_lit_info(self):
        """Lights info under the pointer and clicks it, the pointer staying there; returns the
        main window, the painted about window and info's red pixels at rest."""
        window = self.main_window()
        self.x.move(window.at(*TITLE))
        at_rest = red_pixels(window, self.x.screenshot(), INFO_BUTTON)
        self.x.move(window.at(*centre(INFO_BUTTON)))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), INFO_BUTTON) > at_rest + 50,
                 "info to light up")
        about = self.open_about(window)
        self.wait_painted(about)
        return window, about, at_rest

    def test_main_window_buttons_rest_and_take_no_clicks_meanwhile(self):
        window, about, at_rest = self.open_about_from_lit_info()
        # The pointer has not moved off info: it stays lit until the pointer reaches the about
        # window.
        self.assertGreater(red_pixels(window, self.x.screenshot(), INFO_BUTTON), at_rest + 50)
        self.x.move(about.at(30, 30))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), INFO_BUTTON) == at_rest,
                 "info to rest")

        # Uncovered, but the main window takes no input now.
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.x.click(about.at(*centre(ABOUT_OK_BUTTON)))
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.assertTrue(self.program.running())

    def test_info_lit_under_a_still_pointer_rests_once_the_pointer_moves_off(self):
        window, about, at_rest = self.open_about_from_lit_info()
        about.request_close()  # the pointer never left info
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.assertGreater(red_pixels(window, self.x.screenshot(), INFO_BUTTON), at_rest + 50)
        self.x.move(window.at(*TITLE))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), INFO_BUTTON) == at_rest,
                 "info to rest")

    def test_closing_gives_the_keyboard_back_to_the_open_editor(self):
        window = self.main_window(data=b"")
        self.x.click(window.at(*centre(NEW_BUTTON)))
        self.x.type("Dr")
        about = self.open_about(window)
        self.x.click(about.at(*centre(ABOUT_OK_BUTTON)))
        wait_for(lambda: not about.is_viewable(), "the about window to go")
        self.x.type("ill")
        self.x.key("Return")
        self.x.type("Anna")
        self.x.key("Return")
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual(self.program.data_file(), entries(("Drill", "Anna")))


class WithOpenbox(AboutWindow):
    window_manager = True


class TwoMonitors(EndToEndTest):
    """Two monitors side by side, each 1024x768, and the main window dragged across the seam."""

    screen_size = (2048, 768)
    SEAM = 1024

    def setUp(self):
        super().setUp()
        # RandR monitors carve the one X screen in two; Qt takes each for a screen.
        for monitor, output, geometry in (("LEFT", "screen", "1024/271x768/203+0+0"),
                                          ("RIGHT", "none", "1024/271x768/203+1024+0")):
            subprocess.run(["xrandr", "--setmonitor", monitor, geometry, output],
                           env=self.x.environment(), check=True, stdout=subprocess.DEVNULL)

    def about_beside(self, main_left):
        """Drags the main window until its left edge is there and opens the about window."""
        program = self.start()
        window = program.main_window()
        left, top = window.position()
        self.x.drag(window.at(*EMBLEM), window.at(EMBLEM[0] + main_left - left, EMBLEM[1]))
        wait_for(lambda: window.position() == (main_left, top), "the main window to move")
        self.x.click(window.at(*centre(INFO_BUTTON)))
        about = program.wait_for_window(lambda w: w.size() == ABOUT_WINDOW_SIZE,
                                        "the about window")
        return window, about

    def assert_uncovered(self, window, about):
        left, top, width, height = about.geometry()
        for button in (INFO_BUTTON, EXIT_BUTTON):
            x, y = window.at(*button[:2])
            apart = (x + button[2] <= left or left + width <= x
                     or y + button[3] <= top or top + height <= y)
            self.assertTrue(apart, f"the about window at {about.geometry()} covers {button}")

    def test_offset_kept_where_it_fits(self):
        window, about = self.about_beside(100)
        self.assertEqual(about.position(), window.at(200, 18))

    def test_stays_on_the_monitor_with_most_of_the_main_window(self):
        window, about = self.about_beside(650)  # 374 pixels on the left, 299 on the right
        left, _, width, _ = about.geometry()
        self.assertLessEqual(left + width, self.SEAM)
        self.assert_uncovered(window, about)

    def test_never_covers_info_and_exit(self):
        window, about = self.about_beside(700)  # 324 pixels on the left, 349 on the right
        left, top, width, height = about.geometry()
        self.assertGreaterEqual(left, self.SEAM)
        self.assertLessEqual(top + height, self.screen_size[1])
        self.assert_uncovered(window, about)


class TwoMonitorsWithOpenbox(TwoMonitors):
    window_manager = True


if __name__ == "__main__":
    unittest.main()
