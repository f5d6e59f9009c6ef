"""The program at a device pixel ratio of 2 (QT_SCALE_FACTOR=2): the window is twice the size
and drawn from the 2x skin, so it is as sharp as at 1x. Every pixel on the screen must be the
2x drawing's own, where a blown-up 1x skin would show blurred or doubled pixels. With screens of
two ratios side by side, the window is drawn for the one it is on."""

import subprocess
import unittest

from harness import EndToEndTest, skin_picture, wait_for
from layout import BLACK, EMBLEM, INFO_BUTTON, LIME, LIST_VIEW, MAIN_WINDOW_SIZE, scaled

# In device pixels.
SIZE = scaled(MAIN_WINDOW_SIZE, 2)
LIST_AREA = scaled(LIST_VIEW, 2)
INFO = scaled(INFO_BUTTON[:2], 2)  # the info button's top-left corner


def skin(name):
    return skin_picture("scale-2/" + name)


class SkinTest(EndToEndTest):
    """Compares what a window shows with the skin's pictures."""

    def assert_shows(self, window, picture, at=(0, 0), skipped=(0, 0, 0, 0)):
        """Waits until the window shows the picture at a point (device pixels), pixel for
        pixel; where the picture has the colour key lime, the black screen behind shows."""
        width, height = picture.size
        pixels = picture.load()
        left, top = at
        skip_left, skip_top, skip_width, skip_height = skipped
        differences = []

        def shown():
            screen = self.x.connection.screenshot(*window.at(left, top), width, height).load()
            differences.clear()
            for y in range(height):
                for x in range(width):
                    if (skip_left <= left + x < skip_left + skip_width
                            and skip_top <= top + y < skip_top + skip_height):
                        continue
                    expected = pixels[x, y]
                    if expected == LIME:
                        expected = BLACK
                    actual = screen[x, y]
                    if actual != expected:
                        differences.append(((left + x, top + y), actual, expected))
            return not differences

        try:
            wait_for(shown, "the window to show the picture")
        except AssertionError:
            point, actual, expected = differences[0]
            self.fail(f"{len(differences)} pixels differ from the skin, "
                      f"first at {point}: {actual} instead of {expected}")


class HiDpi(SkinTest):
    screen_size = (1600, 1000)

    def main_window(self, data=None):
        self.x.move((0, 0))
        program = self.start(data=data, environment={"QT_SCALE_FACTOR": "2"})
        return program.wait_for_window(
            lambda window: window.size() == SIZE
            and window.pixel(2 * EMBLEM[0], 2 * EMBLEM[1]) != BLACK,
            "the main window at twice the size")

    def test_the_window_at_rest_is_the_2x_skin_cut_out_by_its_colour_key(self):
        window = self.main_window()
        self.assertEqual(window.size(), SIZE)
        self.assert_shows(window, skin("main/background.gif"), skipped=LIST_AREA)

    def test_a_lit_button_shows_its_2x_face(self):
        window = self.main_window()
        self.x.move(window.at(INFO[0] + 27, INFO[1] + 27))
        self.assert_shows(window, skin("main/info-lit.gif"), at=INFO)


    def test_the_scroll_bar_is_dark_with_a_handle_and_arrows_that_stand_out(self):
        window = self.main_window(data=b"".join(b"line %02d\r\n" % i for i in range(20)))
        left, top, width, height = LIST_AREA
        right, bottom = left + width, top + height
        middle = right - 14  # the middle of the bar, 28 device pixels wide
        grey = lambda point: sum(window.pixel(*point)) // 3

        def column():
            return [grey((middle, y)) for y in range(top, bottom)]
        last = [None]

        def painted():  # two looks in a row agree, and something is drawn there
            now = column()
            same, last[0] = now == last[0], now
            return same and max(now) > 0 and now
        shades = wait_for(painted, "the scroll bar to be painted")
        groove = shades[-50:-32]  # between the handle, at the top, and the lower arrow
        self.assertLessEqual(max(groove), 64, "a pale groove")
        handle = shades[28 + 30]  # below the upper arrow
        self.assertGreaterEqual(handle - max(groove), 90, "a handle lost in the groove")
        for arrow_top in (top, bottom - 28):
            arrow = [grey((x, y)) for y in range(arrow_top + 4, arrow_top + 24)
                     for x in range(right - 24, right - 4)]
            self.assertGreaterEqual(max(arrow) - sorted(arrow)[len(arrow) // 2], 120,
                                    f"an arrow lost on its button at {arrow_top}")

class ScalesBetween(EndToEndTest):
    """Scales between whole ones, as a user or a desktop sets them, are rounded to the nearest
    whole one (halves up), like the screen's own: the window is drawn at 1x or 2x only."""

    screen_size = (1600, 1000)

    def test_every_scale_is_rounded_to_a_whole_one(self):
        for setting, size in ((("QT_SCREEN_SCALE_FACTORS", "1.5"), SIZE),
                              (("QT_SCREEN_SCALE_FACTORS", "screen=1.5"), SIZE),
                              (("QT_SCALE_FACTOR", "1.5"), SIZE),
                              (("QT_SCREEN_SCALE_FACTORS", "1.25"), MAIN_WINDOW_SIZE),
                              (("QT_SCALE_FACTOR", "1.4"), MAIN_WINDOW_SIZE)):
            with self.subTest(setting="=".join(setting)):
                program = self.start(environment=dict([setting]))
                window = program.wait_for_window(lambda window: window.size()[0] > 100,
                                                 "the main window")
                wait_for(lambda: window.size() == size, f"the window at {size}")
                window.request_close()
                self.assertEqual(program.wait_exit(), 0)


class MixedScreens(SkinTest):
    """Two monitors side by side on one X screen, the left at a ratio of 1 and the right at 2:
    the window drawn for the screen it is on, switching when dragged from one to the other."""

    screen_size = (2700, 900)

    def setUp(self):
        super().setUp()
        # RandR monitors carve the one X screen in two; Qt takes each for a screen.
        for monitor, output, geometry in (("LEFT", "screen", "1000/264x900/238+0+0"),
                                          ("RIGHT", "none", "1700/450x900/238+1000+0")):
            subprocess.run(["xrandr", "--setmonitor", monitor, geometry, output],
                           env=self.x.environment(), check=True, stdout=subprocess.DEVNULL)

    def drag_emblem(self, window, end, steps=8):
        """Drags the window by its emblem in steps; after each the emblem must settle under the
        pointer, at the window's ratio then, without the window jumping off across the seam."""
        def emblem():
            left, top, width, _ = window.geometry()  # one read: position and size of one state
            ratio = width // MAIN_WINDOW_SIZE[0]
            return left + EMBLEM[0] * ratio, top + EMBLEM[1] * ratio

        def under_pointer(pointer):
            # Half a window pixel at a ratio of 2 rounds to one device pixel.
            return all(abs(a - b) <= 1 for a, b in zip(emblem(), pointer))

        start = emblem()
        self.x.press(start)
        for step in range(1, steps + 1):
            pointer = (start[0] + (end[0] - start[0]) * step // steps,
                       start[1] + (end[1] - start[1]) * step // steps)
            self.x.move(pointer)
            wait_for(lambda: under_pointer(pointer),
                     f"the emblem under the pointer at {pointer}")
        self.x.release()

    def test_the_window_is_redrawn_for_the_ratio_of_the_screen_it_is_dragged_to(self):
        program = self.start(environment={"QT_SCREEN_SCALE_FACTORS": "LEFT=1;RIGHT=2"})
        window = program.wait_for_window(lambda window: window.size() == MAIN_WINDOW_SIZE,
                                         "the main window at 1x on the left screen")
        one_x = skin_picture("main/background.gif")
        self.assert_shows(window, one_x, skipped=LIST_VIEW)

        self.drag_emblem(window, (1300, 300))
        self.assertEqual(window.geometry(), (1180, 86) + SIZE)  # wholly on the right screen
        self.assert_shows(window, skin("main/background.gif"), skipped=LIST_AREA)

        self.drag_emblem(window, (300, 300))
        self.assertEqual(window.geometry(), (240, 193) + MAIN_WINDOW_SIZE)
        self.assert_shows(window, one_x, skipped=LIST_VIEW)


if __name__ == "__main__":
    unittest.main()
