"""The entry editor under real keys and clicks, judged by the bytes the program saves."""

import unittest

from harness import EndToEndTest
from layout import (BACK_BUTTON, DEL_BUTTON, EDIT_BUTTON, EXIT_BUTTON, NAME_FIELD, NEW_BUTTON,
                    OBJECT_FIELD, OK_BUTTON, centre, row)


def entry(object_text, name):
    """One saved entry: the 51-byte line in Windows-1252, then CR LF."""
    return (object_text.ljust(35) + " " + name.ljust(15)).encode("cp1252") + b"\r\n"


def entries(*pairs):
    return b"".join(entry(*pair) for pair in pairs)


class Editor(EndToEndTest):

    def run_to_exit(self, data, steps):
        """Starts the program on that file, runs the steps on its main window, clicks exit and
        returns the bytes saved."""
        program = self.start(data=data)
        window = program.main_window()
        steps(window)
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(program.wait_exit(), 0)
        return program.data_file()

    def test_after_new_and_ok_the_list_takes_keys_only_once_tab_gives_it_them(self):
        def steps(window):
            self.x.click(window.at(*centre(NEW_BUTTON)))
            self.x.type("Drill")
            self.x.key("Return")
            self.x.type("Anna")
            self.x.key("Return")  # confirms; no control has the keys now
            self.x.key("Down")  # would move the focus entry from Drill, just added, to Saw
            self.x.key("Tab")  # the list
            self.x.key("space")  # selects the focus entry
            self.x.click(window.at(*centre(DEL_BUTTON)))

        saved = self.run_to_exit(entries(("Anvil", "Bo"), ("Saw", "Cy")), steps)
        self.assertEqual(saved, entries(("Anvil", "Bo"), ("Saw", "Cy")))

    def test_new_entry_typed_and_confirmed_by_enter_is_saved_in_its_sorted_place(self):
        def steps(window):
            self.x.click(window.at(*centre(NEW_BUTTON)))
            self.x.type("Drill")
            self.x.key("Return")
            self.x.type("Anna")
            self.x.key("Return")

        saved = self.run_to_exit(entries(("Anvil", "Bo"), ("Saw", "Cy")), steps)
        self.assertEqual(saved, entries(("Anvil", "Bo"), ("Drill", "Anna"), ("Saw", "Cy")))
        self.assertEqual(len(entry("Drill", "Anna")), 53)

    def test_double_click_edits_a_row_and_ok_replaces_it(self):
        def steps(window):
            self.x.click(window.at(*row(0)), repeat=2)
            self.x.click(window.at(*centre(NAME_FIELD)))
            self.x.key("ctrl+a")
            self.x.type("Dora")
            self.x.click(window.at(*centre(OK_BUTTON)))

        saved = self.run_to_exit(entries(("Drill", "Anna"), ("Drill", "Bo"), ("Drill", "Cy")), steps)
        self.assertEqual(saved, entries(("Drill", "Bo"), ("Drill", "Cy"), ("Drill", "Dora")))

    def test_back_after_edit_leaves_the_entries_as_they_were(self):
        data = entries(("Anvil", "Bo"), ("Drill", "Anna"), ("Saw", "Cy"))

        def steps(window):
            self.x.click(window.at(*row(1)), repeat=2)
            self.x.click(window.at(*centre(OBJECT_FIELD)))
            self.x.type("Hammer")
            self.x.click(window.at(*centre(BACK_BUTTON)))

        self.assertEqual(self.run_to_exit(data, steps), data)

    def test_keys_typed_while_the_editor_is_open_never_reach_the_list_under_it(self):
        # The c goes to the object field over "banana", not to the covered list's search, which
        # would move the focus entry to cherry and have it replaced instead.
        def steps(window):
            self.x.click(window.at(*row(1)), repeat=2)
            self.x.type("c")
            self.x.click(window.at(*centre(OBJECT_FIELD)))
            self.x.type(" split")
            self.x.key("Return")
            self.x.key("Return")

        saved = self.run_to_exit(entries(("apple", ""), ("banana", ""), ("cherry", "")), steps)
        self.assertEqual(saved, entries(("apple", ""), ("c split", ""), ("cherry", "")))

    def test_tab_goes_between_the_two_fields_only_while_the_editor_is_open(self):
        def steps(window):
            self.x.click(window.at(*row(0)), repeat=2)
            self.x.key("Tab", "Tab")  # name, then object again: never the list under them
            self.x.type("Axe")
            self.x.key("shift+Tab")
            self.x.type("Cy")
            self.x.key("shift+Tab", "shift+Tab", "Down", "Return")  # Down moves no focus entry

        saved = self.run_to_exit(entries(("Anvil", "Bo"), ("Saw", "Dan")), steps)
        self.assertEqual(saved, entries(("Axe", "Cy"), ("Saw", "Dan")))

    def test_two_rows_selected_by_clicks_go_with_one_del(self):
        def steps(window):
            self.x.click(window.at(*row(0)))
            self.x.click(window.at(*row(2)))
            self.x.click(window.at(*centre(DEL_BUTTON)))

        saved = self.run_to_exit(entries(("Anvil", "Bo"), ("Drill", "Anna"), ("Saw", "Cy")), steps)
        self.assertEqual(saved, entries(("Drill", "Anna")))

    def test_entry_found_by_typing_goes_with_del(self):
        def steps(window):
            self.x.click(window.at(*row(5)))  # below the entries: the list takes the focus
            self.x.type("s")
            self.x.click(window.at(*centre(DEL_BUTTON)))

        saved = self.run_to_exit(entries(("Anvil", "Bo"), ("Drill", "Anna"), ("Saw", "Cy")), steps)
        self.assertEqual(saved, entries(("Anvil", "Bo"), ("Drill", "Anna")))

    def test_closing_with_the_editor_open_drops_what_was_typed(self):
        data = entries(("Anvil", "Bo"))

        def steps(window):
            self.x.click(window.at(*centre(NEW_BUTTON)))
            self.x.type("Drill")
            self.x.key("Return")
            self.x.type("Anna")

        self.assertEqual(self.run_to_exit(data, steps), data)

    def test_edit_on_an_empty_list_shows_the_index_error_then_ok_adds_one_line(self):
        program = self.start(data=None)
        window = program.main_window()
        self.x.click(window.at(*centre(EDIT_BUTTON)))
        box = program.error_box()
        program.confirm_error_box(box)
        self.x.click(window.at(*centre(OBJECT_FIELD)))
        self.x.type("Axe")
        self.x.click(window.at(*centre(OK_BUTTON)))
        self.x.click(window.at(*centre(EXIT_BUTTON)))
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), entries(("Axe", "")))


class WithOpenbox(Editor):
    window_manager = True


if __name__ == "__main__":
    unittest.main()
