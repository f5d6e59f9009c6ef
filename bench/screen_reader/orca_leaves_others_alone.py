"""Checks that the scripts beside this one start a private screen reader that ends only itself:
another user's or session's Orca (here a stand-in, a process named "orca") keeps running
through a whole run, and the private Orca is gone after it. Exits 1 when either fails.

    LENDLIST_PROGRAM=build/lendlist /usr/bin/python3 -B bench/screen_reader/orca_leaves_others_alone.py

Needs what private_orca.py needs."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from private_orca import entry_line, speech_after_keys, with_orca  # noqa: E402


def main():
    folder = tempfile.mkdtemp(prefix="orca-stand-in-")
    stand_in_program = os.path.join(folder, "orca")
    shutil.copy("/bin/sleep", stand_in_program)  # its process name: orca
    stand_in = subprocess.Popen([stand_in_program, "600"])
    try:
        log = with_orca(entry_line("Axe") + entry_line("Book"), lambda x: x.key("Down"),
                        "orca-alone-")
        alive = stand_in.poll() is None
        heard = any(speech for _, speech in speech_after_keys(log))
        ours = subprocess.run(["pgrep", "-f", "--", f"--debug-file {log}"],
                              capture_output=True, text=True).stdout.split()
    finally:
        stand_in.kill()
        stand_in.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"the other Orca {'kept running' if alive else 'was ended'}; the private Orca "
          f"{'spoke' if heard else 'said nothing'} and {'is still running' if ours else 'ended'}")
    sys.exit(0 if alive and heard and not ours else 1)


if __name__ == "__main__":
    main()
