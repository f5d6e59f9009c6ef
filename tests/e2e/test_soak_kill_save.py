"""SIGKILL at many moments of a long save: "Data.bvk" is always the old file or the new one, whole.

The program starts on a long list, loses its first entry to del, is asked politely to close and
is killed after a delay that sweeps the length of its save. Afterwards "Data.bvk" must hold
exactly the old bytes or exactly the new ones; a program started on what was left (stray
temporary files included) must load that file and save it back unchanged.

LENDLIST_KILL_ENTRIES (default 100000) and LENDLIST_KILL_POINTS (default 6) make it longer, for
example 1000000 entries and 40 points. CTest shares the points out over two tests (my_share in
harness.py); each learns the save's length for itself.
"""

import os
import time
import unittest

from harness import DATA_FILE, EndToEndTest, Program, my_share, wait_for
from layout import BLACK, DEL_BUTTON, EMBLEM, LIST_VIEW, MAIN_WINDOW_SIZE, SKIN_RED, centre, row

ENTRIES = int(os.environ.get("LENDLIST_KILL_ENTRIES", "100000"))
POINTS = int(os.environ.get("LENDLIST_KILL_POINTS", "6"))
SLOW = max(120.0, ENTRIES / 2000)  # seconds a load or save may take under sanitizers
# On the first row, among the spaces between object and name: the row's own fill.
FIRST_ROW = (LIST_VIEW[0] + 162, row(0)[1])


def long_file(entries):
    """Entry lines that are already in the list's order, as the program saves them."""
    return b"".join(b"item%07d" % number + b" " * 24 + b" " + b"name%07d" % (number % 997)
                    + b" " * 4 + b"\r\n" for number in range(entries))


class KillDuringSave(EndToEndTest):

    def launch(self, files):
        """Starts the program in a folder holding those files (name -> bytes)."""
        program = Program(self.x)
        for name, data in files.items():
            with open(program.path(name), "wb") as out:
                out.write(data)
        program.start()
        self.addCleanup(program.stop)
        window = wait_for(lambda: self._main_window(program), "the main window", timeout=SLOW)
        return program, window

    @staticmethod
    def _main_window(program):
        if not program.running():
            raise AssertionError("the program ended:\n" + program.console_output())
        for window in program.windows():
            if window.size() == MAIN_WINDOW_SIZE and window.pixel(*EMBLEM) != BLACK:
                return window
        return None

    def delete_first_entry(self, window):
        self.x.click(window.at(*FIRST_ROW))
        wait_for(lambda: window.pixel(*FIRST_ROW) == SKIN_RED, "the first row to be selected")
        self.x.click(window.at(*centre(DEL_BUTTON)))
        wait_for(lambda: window.pixel(*FIRST_ROW) == BLACK, "the first entry to go")

    def files_in(self, program):
        files = {}
        for name in sorted(os.listdir(program.folder)):
            with open(program.path(name), "rb") as data:
                files[name] = data.read()
        return files

    def test_data_file_is_old_or_new_whole_wherever_the_save_is_killed(self):
        old = long_file(ENTRIES)
        new = old[old.index(b"\n") + 1:]

        # One save to the end, to learn how long a save takes here.
        program, window = self.launch({DATA_FILE: old})
        self.delete_first_entry(window)
        started = time.monotonic()
        window.request_close()
        self.assertEqual(program.wait_exit(timeout=SLOW), 0)
        save_time = time.monotonic() - started
        self.assertEqual(program.data_file(), new)
        program.stop()

        outcomes = {"old": 0, "new": 0}
        strays = 0
        points = my_share(range(POINTS))
        for point in points:
            delay = save_time * 1.2 * point / max(1, POINTS - 1)
            with self.subTest(delay=round(delay, 3)):
                program, window = self.launch({DATA_FILE: old})
                self.delete_first_entry(window)
                window.request_close()
                time.sleep(delay)
                program.process.kill()
                program.process.wait()

                left = self.files_in(program)
                data = left.get(DATA_FILE)
                self.assertIn(data, (old, new),
                              f"killed {delay:.3f} s into the close: Data.bvk is neither the old "
                              f"nor the new file ({None if data is None else len(data)} bytes)")
                outcomes["old" if data == old else "new"] += 1
                strays += len(left) - 1

                # Whatever else was left beside it, a new start reads Data.bvk and only that.
                if len(left) > 1 or point == POINTS - 1:
                    program.stop()
                    again, window = self.launch(left)
                    window.request_close()
                    self.assertEqual(again.wait_exit(timeout=SLOW), 0)
                    self.assertEqual(again.data_file(), data)
                program.stop()

        print(f"\n{ENTRIES} entries, a save of {save_time:.2f} s, killed at {len(points)} of "
              f"{POINTS} points: "
              f"{outcomes['old']} times the old file whole, {outcomes['new']} times the new one "
              f"whole, {strays} stray files left beside it; no entry lost")


if __name__ == "__main__":
    unittest.main()
