"""Close requests that come while the box of a failed close is open, under no window manager
and under openbox, icewm and xfwm4: the window stays, with its list, until a close saves it.

The first close comes from the exit button, inside the program; the second from outside, as a
window manager's close button sends it (WM_DELETE_WINDOW) and as a taskbar asks the window
manager for it (_NET_CLOSE_WINDOW).
"""

import os
import unittest

from harness import DATA_FILE, EndToEndTest, red_pixels, wait_for
from layout import EXIT_BUTTON, MAIN_WINDOW_SIZE, TITLE, centre
from test_faults import NEW_LIST, OLD, Faults


class CloseWhileTheBoxIsOpen:
    window_manager = False

    def test_a_close_request_while_the_box_is_open_leaves_the_window_and_its_list(self):
        requests = ["WM_DELETE_WINDOW"] + (["_NET_CLOSE_WINDOW"] if self.window_manager else [])
        program = self.start(data=OLD)
        window = program.main_window()
        Faults.delete_first_entry(self, window)
        os.chmod(program.path(DATA_FILE), 0o444)
        exit_button, title = window.at(*centre(EXIT_BUTTON)), window.at(*TITLE)
        for request in requests:
            with self.subTest(request=request):
                self.x.click(exit_button)
                box = program.error_box()
                if request == "WM_DELETE_WINDOW":
                    window.request_close()
                else:  # timestamp 0, from a pager or taskbar
                    self.x.connection.ask_window_manager(window.id, request, [0, 2])
                program.confirm_error_box(box)
                # The request has been handled once the program takes input again: the exit
                # button lights under the pointer (or the window has gone). A window manager
                # passes a request on in its own time: one that reaches the program only after
                # the box went is one more try of the close, with a box of its own.
                def point_at_the_exit_button():
                    self.x.move(title)
                    self.x.move(exit_button)

                def taken_again():
                    boxes = [other for other in program.windows()
                             if other.size() != MAIN_WINDOW_SIZE]
                    if boxes:
                        program.confirm_error_box(boxes[0])
                        point_at_the_exit_button()
                    return (not window.is_viewable()
                            or red_pixels(window, self.x.screenshot(), EXIT_BUTTON) > 50)

                point_at_the_exit_button()
                wait_for(taken_again, "the program to take input again")
                self.assertTrue(window.is_viewable(), "the window went with its list unsaved")
                self.assertTrue(program.running())
                self.assertEqual(program.data_file(), OLD)
        os.chmod(program.path(DATA_FILE), 0o644)
        window.request_close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), NEW_LIST)


class WithoutWindowManager(CloseWhileTheBoxIsOpen, EndToEndTest):
    pass


class UnderOpenbox(CloseWhileTheBoxIsOpen, EndToEndTest):
    window_manager = "openbox"


class UnderIcewm(CloseWhileTheBoxIsOpen, EndToEndTest):
    window_manager = "icewm"


class UnderXfwm4(CloseWhileTheBoxIsOpen, EndToEndTest):
    window_manager = "xfwm4"


if __name__ == "__main__":
    unittest.main()
