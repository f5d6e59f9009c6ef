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
from layout import BLACK, DEL_BUTTON, SKIN_RED, centre, row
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


if __name__ == "__main__":
    unittest.main()
