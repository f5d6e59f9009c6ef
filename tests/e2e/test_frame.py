"""The borderless main window under real pointer input: place, drag, colour key, hover, exit."""

import os
import unittest

from harness import EndToEndTest, red_pixels, wait_for
from layout import (EMBLEM, EXIT_BUTTON, INFO_BUTTON, LIME, MAIN_WINDOW_SIZE, SKIN_RED, TITLE,
                    centre, row)

_MIN_SIZE, _MAX_SIZE = 16, 32  # flags of WM_NORMAL_HINTS


def size_limits(window):
    """The (smallest, largest) size the window tells the window manager it takes; None for a
    limit it does not set."""
    hints = window._x.connection.property(window.id, "WM_NORMAL_HINTS")
    flags, _, _, _, _, min_w, min_h, max_w, max_h = hints[:9]
    return ((min_w, min_h) if flags & _MIN_SIZE else None,
            (max_w, max_h) if flags & _MAX_SIZE else None)


DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "main_window",
                             "org.example.tolvar.lendlist.desktop")


def desktop_entry_key(key):
    with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
        for line in entry:
            if line.startswith(key + "="):
                return line.rstrip("\n").split("=", 1)[1]
    return None


class Frame(EndToEndTest):
    """Without a window manager; WithOpenbox below runs the same cases under openbox."""

    def main_window(self, **options):
        self.program = self.start(**options)
        return self.program.main_window()

    def require_skin(self, window):
        if window.pixel(*EMBLEM) == LIME:
            self.skipTest("this build shows no skin pictures")

    def test_reverse_option_leaves_the_skin_and_the_list_as_they_are(self):
        # Qt's -reverse mirrors a program's layout; the skin has one direction only.
        data = b"".join(b"Item %02d\r\n" % number for number in range(20))  # a scroll bar
        shots = []
        for arguments in ((), ("-reverse",)):
            self.x.move((0, 0))  # nothing lit
            program = self.start(data=data, arguments=arguments)
            window = program.main_window()
            left, top = window.position()
            last = [None]

            def settled():  # two looks in a row agree
                now = self.x.connection.screenshot(left, top, *MAIN_WINDOW_SIZE)
                same, last[0] = now == last[0], now
                return same and now
            shots.append(wait_for(settled, "the window painted"))
            self.x.click(window.at(*centre(EXIT_BUTTON)))
            self.assertEqual(program.wait_exit(), 0)
        plain, reversed_ = shots
        differing = [(x, y) for y in range(MAIN_WINDOW_SIZE[1]) for x in range(MAIN_WINDOW_SIZE[0])
                     if plain.getpixel((x, y)) != reversed_.getpixel((x, y))]
        self.assertEqual(differing[:5], [], f"{len(differing)} pixels differ under -reverse")

    def test_first_shows_centred_on_the_screen(self):
        self.assertEqual(self.main_window().position(), (175, 277))

    def test_drag_on_the_emblem_moves_the_window_by_the_pointer_offset(self):
        window = self.main_window()
        left, top = window.position()
        self.x.drag(window.at(*EMBLEM), window.at(EMBLEM[0] + 100, EMBLEM[1] + 60))
        wait_for(lambda: window.position() == (left + 100, top + 60),
                 f"the window at {left + 100},{top + 60} (it is at {window.position()})")

        # A second drag starts from where the first left it.
        self.x.drag(window.at(*EMBLEM), window.at(EMBLEM[0] - 30, EMBLEM[1] - 40))
        wait_for(lambda: window.position() == (left + 70, top + 20),
                 f"the window at {left + 70},{top + 20} (it is at {window.position()})")

    def test_double_click_on_the_background_changes_nothing(self):
        window = self.main_window()
        self.require_skin(window)
        geometry = window.geometry()
        self.x.click(window.at(*EMBLEM), repeat=2)
        # Once exit lights up, the program has handled the double click before it.
        self.x.move(window.at(*centre(EXIT_BUTTON)))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), EXIT_BUTTON) > 50,
                 "exit to light up")
        self.assertEqual(window.geometry(), geometry)

    def test_a_press_on_a_lime_corner_reaches_the_window_beneath(self):
        # A window of the test's own, beneath the main window's top-left corner, with the focus.
        beneath = self.x.connection.create_window(150, 250, 60, 60)
        self.x.connection.set_focus(beneath)
        window = self.main_window()
        self.require_skin(window)
        self.x.connection.set_focus(beneath)
        position = window.position()

        self.x.drag(window.at(0, 0), window.at(80, 50))

        self.assertEqual(self.x.connection.button_presses(beneath), [(1, 25, 27)])
        self.assertEqual(window.position(), position)
        self.assertEqual(self.x.connection.focus(), beneath)

    def test_hover_lights_exit_and_moving_on_to_info_clears_it(self):
        window = self.main_window()
        self.require_skin(window)
        self.x.move(window.at(*TITLE))
        at_rest = red_pixels(window, self.x.screenshot(), EXIT_BUTTON)

        self.x.move(window.at(*centre(EXIT_BUTTON)))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), EXIT_BUTTON) > at_rest + 50,
                 "exit to light up red")

        self.x.move(window.at(*centre(INFO_BUTTON)))
        wait_for(lambda: red_pixels(window, self.x.screenshot(), INFO_BUTTON) > at_rest + 50,
                 "info to light up red")
        self.assertEqual(red_pixels(window, self.x.screenshot(), EXIT_BUTTON), at_rest)

    def test_window_class_is_the_one_the_desktop_entry_names(self):
        # Desktops on X11 find the menu entry, with its name and icon, of a window through the
        # class the entry names, as the entry's own name differs from the program's.
        window = self.main_window()
        wm_class = bytes(window._x.connection.property(window.id, "WM_CLASS"))
        window_class = wm_class.split(b"\0")[1]
        self.assertEqual(desktop_entry_key("StartupWMClass"), window_class.decode())

    def test_size_is_fixed_for_the_window_manager(self):
        window = self.main_window()
        self.assertEqual(size_limits(window), (MAIN_WINDOW_SIZE, MAIN_WINDOW_SIZE))

    def test_list_has_the_keyboard_from_the_start(self):
        # The pointer away from where the window opens, so that no key reaches it by pointing.
        self.x.move((5, 5))
        window = self.main_window(data=b"b\na\n")
        self.x.key("space")  # selects the focus entry
        wait_for(lambda: window.pixel(*row(0)) == SKIN_RED, "the first entry to be selected")

    def test_click_on_exit_saves_and_ends(self):
        window = self.main_window(data=b"b\na\n")
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual(self.program.data_file(), b"a\r\nb\r\n")


class WithOpenbox(Frame):
    window_manager = True

    def viewable_on_root(self):
        connection = self.x.connection
        return {child for child in connection.children(connection.root)
                if connection.is_viewable(child)}

    def test_window_menu_cannot_maximise_it(self):
        window = self.main_window()
        geometry = window.geometry()
        before = self.viewable_on_root()
        self.x.key("alt+space")
        wait_for(lambda: self.viewable_on_root() - before, "the window menu")
        self.x.key("x")  # its Maximize entry
        self.x.key("Escape")  # closes the menu when there is nothing to maximise
        wait_for(lambda: not self.viewable_on_root() - before, "the window menu to close")
        self.assertEqual(window.geometry(), geometry)

    def test_a_full_screen_request_from_another_program_is_ignored(self):
        window = self.main_window()
        geometry = window.geometry()
        connection = self.x.connection
        connection.watch_properties(window.id)
        connection.ask_window_manager(window.id, "_NET_WM_STATE",
                                      [1, "_NET_WM_STATE_FULLSCREEN"])  # 1: add
        # The window manager notes the new state in _NET_WM_STATE before anything else.
        wait_for(lambda: connection.property_changes(window.id, "_NET_WM_STATE"),
                 "the window manager to take the request")
        wait_for(lambda: window.geometry() == geometry
                 and "_NET_WM_STATE_FULLSCREEN" not in connection.state(window.id),
                 "the window back at its place, not full screen")
        # Still the window it was: a drag on the emblem moves it by the pointer's way.
        self.x.drag(window.at(*EMBLEM), window.at(EMBLEM[0] + 40, EMBLEM[1] + 30))
        wait_for(lambda: window.position() == (geometry[0] + 40, geometry[1] + 30),
                 "the window dragged")


if __name__ == "__main__":
    unittest.main()
