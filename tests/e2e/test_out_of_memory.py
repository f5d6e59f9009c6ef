"""A close when memory has run short: the list is saved, or kept in a rescue copy, never lost
to a crash.

The program runs with a stand-in allocator (LD_PRELOAD) that refuses every allocation of 64 KB
or more from the moment the program gets SIGUSR2, as when a memory limit or a full machine
leaves the process no fresh address space while the heap still serves small requests.
"""

import os
import signal
import unittest

from harness import DATA_FILE, EndToEndTest, wait_for
from layout import BLACK, DEL_BUTTON, LIST_VIEW, ROW_HEIGHT, SKIN_RED, centre, row
from test_faults import NEW_LIST, OLD  # the list, and the list after its first entry is deleted

ALLOCATIONS_REFUSED = os.environ.get("LENDLIST_E2E_ALLOCATIONS_REFUSED", "")


@unittest.skipUnless(ALLOCATIONS_REFUSED, "no stand-in allocator in this build (sanitizers)")
class ShortOfMemoryAtClose(EndToEndTest):

    def start_short_of_memory(self):
        program = self.start(data=OLD, environment={"LD_PRELOAD": ALLOCATIONS_REFUSED})
        window = program.main_window()
        self.x.click(window.at(*row(0)))
        wait_for(lambda: window.pixel(*row(0)) == SKIN_RED, "the first row to be selected")
        self.x.click(window.at(*centre(DEL_BUTTON)))
        wait_for(lambda: window.pixel(*row(0)) == BLACK, "the first entry to go")
        program.send_signal(signal.SIGUSR2)
        return program, window

    def rescue_copies(self, program):
        folder = os.path.join(program.runtime_folder, "state", "lendlist")
        return [os.path.join(folder, name) for name in sorted(os.listdir(folder))
                if ".rescue-" in name] if os.path.isdir(folder) else []

    def test_the_close_saves_without_fresh_memory(self):
        program, window = self.start_short_of_memory()
        window.request_close()
        self.assertEqual(program.wait_exit(), 0, program.console_output())
        self.assertEqual(program.data_file(), NEW_LIST)

    def test_a_close_that_fails_keeps_the_list_in_a_rescue_copy_and_ends(self):
        # No memory for an error box either: the reason goes to standard error, the list to a
        # rescue copy, and the program ends as a way out that could not save does.
        program, window = self.start_short_of_memory()
        os.chmod(program.path(DATA_FILE), 0o444)
        window.request_close()
        self.assertEqual(program.wait_exit(), 1, program.console_output())
        self.assertEqual(program.data_file(), OLD)
        copies = self.rescue_copies(program)
        self.assertEqual(len(copies), 1)
        with open(copies[0], "rb") as rescued:
            self.assertEqual(rescued.read(), NEW_LIST)
        output = program.console_output()
        self.assertIn("Cannot create file Data.bvk.", output)
        self.assertIn(copies[0], output)


@unittest.skipUnless(ALLOCATIONS_REFUSED, "no stand-in allocator in this build (sanitizers)")
class ShortOfMemoryInACommand(EndToEndTest):

    def test_a_delete_without_memory_for_its_bookkeeping_leaves_the_list_as_it_was(self):
        # What undo keeps of 5,000 deleted entries is one allocation beyond what is refused.
        lines = [f"T{number:04d}".ljust(35).encode() + b" " + b"Di".ljust(15) + b"\r\n"
                 for number in range(5000)]
        program = self.start(data=b"".join(lines),
                             environment={"LD_PRELOAD": ALLOCATIONS_REFUSED})
        window = program.main_window()
        self.x.click(window.at(*row(0)))  # selects the first entry, and gives the list the keys
        wait_for(lambda: window.pixel(*row(0)) == SKIN_RED, "the first row to be selected")
        self.x.xdotool("key", "--delay", 0, "--repeat", len(lines) - 1, "Down", "space")
        last_row = row(LIST_VIEW[3] // ROW_HEIGHT - 1)  # the focus entry, the last one, at the bottom
        wait_for(lambda: window.pixel(*last_row) == SKIN_RED, "every entry to be selected")
        program.send_signal(signal.SIGUSR2)
        self.x.click(window.at(*centre(DEL_BUTTON)))
        # The error is told (on standard error: there is no memory for a box either) and the
        # program goes on with the list as it was.
        wait_for(lambda: "Out of memory" in program.console_output(), "the error to be told")
        self.assertEqual(window.pixel(*last_row), SKIN_RED)
        window.request_close()
        self.assertEqual(program.wait_exit(), 0, program.console_output())
        self.assertEqual(program.data_file(), b"".join(lines))


if __name__ == "__main__":
    unittest.main()
