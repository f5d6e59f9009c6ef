"""The list view keeps in sight what the user just did: an added entry, an edited entry that
moved, the focus entry after a delete. Each case acts on what the view shows afterwards with a
real click on a row and DEL, so the saved file tells which entry was in that row."""

import unittest

from harness import EndToEndTest
from layout import DEL_BUTTON, EXIT_BUTTON, NEW_BUTTON, centre, row
from test_editor import entries, entry

LAST_FULL_ROW = 5  # six rows fit whole


def items(numbers):
    return [(f"Item {number:02d}", "Bo") for number in numbers]


class ListView(EndToEndTest):

    def run_to_exit(self, count, steps):
        program = self.start(data=entries(*items(range(count))))
        window = program.main_window()
        steps(window)
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(program.wait_exit(), 0)
        return program.data_file()

    def delete_row(self, window, position):
        self.x.click(window.at(*row(position)))
        self.x.click(window.at(*centre(DEL_BUTTON)))

    def test_an_added_entry_is_scrolled_into_sight(self):
        def steps(window):
            self.x.click(window.at(*centre(NEW_BUTTON)))
            self.x.type("Zither")
            self.x.key("Return")
            self.x.type("Cy")
            self.x.key("Return")
            self.delete_row(window, LAST_FULL_ROW)  # the new entry, last in the list

        saved = self.run_to_exit(10, steps)
        self.assertEqual(saved, entries(*items(range(10))))

    def test_an_edited_entry_that_moves_is_scrolled_into_sight(self):
        def steps(window):
            self.x.click(window.at(*row(0)), repeat=2)  # edits Item 00
            self.x.key("ctrl+a")
            self.x.type("Yurt")
            self.x.key("Return")
            self.x.key("Return")  # confirms; Yurt sorts last
            self.delete_row(window, LAST_FULL_ROW)

        saved = self.run_to_exit(10, steps)
        self.assertEqual(saved, entries(*items(range(1, 10))))

    def test_the_focus_entry_stays_in_sight_after_a_block_above_it_is_deleted(self):
        def steps(window):
            for position in range(6):  # selects Item 00 to Item 05
                self.x.click(window.at(*row(position)))
            self.x.key(*["Down"] * 7)  # the focus to Item 12, in the bottom row
            self.x.click(window.at(*centre(DEL_BUTTON)))
            self.delete_row(window, 0)  # the focus entry, now in the top row

        saved = self.run_to_exit(30, steps)
        self.assertEqual(saved, entries(*items(n for n in range(6, 30) if n != 12)))


class WithOpenbox(ListView):
    window_manager = True


if __name__ == "__main__":
    unittest.main()
