"""Undo and redo of the list's commands under real keys and clicks, judged by the bytes the
program saves and by what the list shows."""

import unittest

from harness import EndToEndTest, wait_for
from layout import (BACK_BUTTON, DEL_BUTTON, EXIT_BUTTON, NAME_FIELD, NEW_BUTTON, OK_BUTTON,
                    SKIN_RED, centre, row)


def entry(object_text, name):
    """One saved entry: the 51-byte line in Windows-1252, then CR LF."""
    return (object_text.ljust(35) + " " + name.ljust(15)).encode("cp1252") + b"\r\n"


# More entries than the list shows, so that End scrolls the first ones out of sight.
ENTRIES = [("Item %02d" % number, "Anna") for number in range(30)]
DATA = b"".join(entry(*pair) for pair in ENTRIES)


class Undo(EndToEndTest):

    def run_to_exit(self, steps):
        program = self.start(data=DATA)
        window = program.main_window()
        steps(window)
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(program.wait_exit(), 0)
        return program.data_file()

    def test_ctrl_z_brings_back_every_entry_del_took_out_of_sight(self):
        def steps(window):
            for position in (0, 2, 4):
                self.x.click(window.at(*row(position)))
            self.x.key("End")  # the selected entries scroll out of sight
            wait_for(lambda: window.pixel(*row(0)) != SKIN_RED, "the selection to scroll away")
            self.x.click(window.at(*centre(DEL_BUTTON)))
            self.x.key("ctrl+z")
            # Back in sight, at the top, and selected as they were.
            wait_for(lambda: window.pixel(*row(0)) == SKIN_RED, "the first one back in sight")
            self.assertNotEqual(window.pixel(*row(1)), SKIN_RED)
            self.assertEqual(window.pixel(*row(2)), SKIN_RED)

        self.assertEqual(self.run_to_exit(steps), DATA)

    def test_both_redo_keys_delete_them_again_and_undo_takes_back_the_newest_command(self):
        def steps(window):
            for position in (1, 3):
                self.x.click(window.at(*row(position)))
            self.x.click(window.at(*centre(DEL_BUTTON)))
            self.x.key("ctrl+z", "ctrl+shift+z", "ctrl+z", "ctrl+y")
            self.x.click(window.at(*centre(NEW_BUTTON)))
            self.x.type("Kite")
            self.x.key("Return")
            self.x.type("Eve")
            self.x.key("Return")
            self.x.key("ctrl+z")  # the add, not the delete before it

        kept = [pair for index, pair in enumerate(ENTRIES) if index not in (1, 3)]
        self.assertEqual(self.run_to_exit(steps), b"".join(entry(*pair) for pair in kept))

    def test_ctrl_z_takes_back_a_replace_and_in_a_field_is_the_fields_own(self):
        def steps(window):
            self.x.click(window.at(*row(0)), repeat=2)
            self.x.click(window.at(*centre(NAME_FIELD)))
            self.x.key("ctrl+a")
            self.x.type("Zoe")
            self.x.click(window.at(*centre(OK_BUTTON)))  # "Item 00 Zoe" stays at the top
            self.x.key("End")
            # In the editor, Ctrl+Z undoes what was typed there and leaves the list alone.
            self.x.click(window.at(*centre(NEW_BUTTON)))
            self.x.type("Kite")
            self.x.key("ctrl+z")
            self.x.click(window.at(*centre(BACK_BUTTON)))
            self.x.key("ctrl+z")

        self.assertEqual(self.run_to_exit(steps), DATA)


if __name__ == "__main__":
    unittest.main()
