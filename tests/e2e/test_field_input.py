"""Text that reaches the editor's fields from outside the keyboard (the clipboard through the
fields' own menu, the X primary selection through the middle button, a drag from another
program), judged by the bytes the program saves."""

import subprocess
import unittest

from drag_source import drag_text
from harness import EndToEndTest, wait_for
from layout import EXIT_BUTTON, MAIN_WINDOW_SIZE, NAME_FIELD, NEW_BUTTON, OBJECT_FIELD, centre
from test_editor import entry


class FieldInput(EndToEndTest):

    def own_selection(self, selection, text):
        """Makes xclip the owner of that X selection, holding the text (UTF-8), until the test
        ends."""
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", selection],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 env=self.x.environment())
        owner.stdin.write(text.encode())
        owner.stdin.close()
        self.addCleanup(lambda: (owner.terminate(), owner.wait()))

        def held():
            shown = subprocess.run(["xclip", "-o", "-selection", selection],
                                   env=self.x.environment(), capture_output=True)
            return shown.returncode == 0 and shown.stdout == text.encode()
        wait_for(held, f"xclip to own the {selection} selection")

    def test_paste_from_the_fields_menu_turns_line_ends_and_tabs_into_spaces(self):
        self.own_selection("clipboard", "Ladder\nfrom Lena\t\u0414\u00e9")
        program = self.start(data=None)
        window = program.main_window()
        self.x.click(window.at(*centre(NEW_BUTTON)))
        self.x.click(window.at(*centre(OBJECT_FIELD)), button=3)
        menu = program.wait_for_window(lambda shown: shown.size() != MAIN_WINDOW_SIZE,
                                       "the field's menu")
        self.x.key("p")  # the menu's Paste
        wait_for(lambda: not menu.is_viewable(), "the menu to go")
        self.x.key("Return")
        self.x.type("Bo")
        self.x.key("Return")
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), entry("Ladder from Lena \u00e9", "Bo"))

    def test_middle_button_pastes_the_selection_filtered_and_cut_to_fit(self):
        self.own_selection("primary", "Anna\r\nMaria-Theresa")
        program = self.start(data=None)
        window = program.main_window()
        self.x.click(window.at(*centre(NEW_BUTTON)))
        self.x.type("Drill")
        self.x.click(window.at(*centre(NAME_FIELD)), button=2)
        self.x.click(window.at(*centre(OBJECT_FIELD)))
        self.x.key("Return")  # to the name field
        self.x.key("Return")  # confirms
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), entry("Drill", "Anna Maria-Ther"))

    def test_text_dragged_from_another_program_drops_into_the_field_under_the_pointer(self):
        # Straight after the start, before the window has ever moved: where the window system
        # first placed the window is where a drop must find the fields.
        program = self.start(data=None)
        window = program.main_window()
        self.x.click(window.at(*centre(NEW_BUTTON)))
        dropped = drag_text(self.x.display, window.at(*centre(NAME_FIELD)), "Anna\tLee")
        self.assertTrue(dropped.accepted, f"the drop was refused: {dropped}")
        self.x.type("Drill")  # the object field still has the keys
        self.x.key("Return")
        self.x.key("End")  # the name field selects its text as it takes the focus
        self.x.type("!")
        self.x.key("Return")
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), entry("Drill", "Anna Lee!"))


class WithOpenbox(FieldInput):
    window_manager = True


if __name__ == "__main__":
    unittest.main()
