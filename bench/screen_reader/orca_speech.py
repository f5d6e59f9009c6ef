"""What the screen reader (Debian's Orca) says after each key, for any list and keys: prints each
key and the speech that followed it, from Orca's own debug output.

    LENDLIST_PROGRAM=build/lendlist /usr/bin/python3 -B bench/screen_reader/orca_speech.py \
        "Axe,Book,Camera" Down space e "alt+e" ...

The first argument is the list's objects, comma-separated (each lent to Anna); the others are
keys as xdotool names them, each followed by two seconds of quiet. A key "type:TEXT" types the
text instead. With --later first, the program starts as on a desktop where no assistive
technology listens yet, and Orca switches it on. Needs what private_orca.py needs."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from private_orca import entry_line, speech_after_keys, spoken, with_orca  # noqa: E402


def press(x, key):
    if key.startswith("type:"):
        x.type(key[len("type:"):])
    else:
        x.key(key)


def speech_after_pressing(names, keys, later, prefix):
    """What Orca said after each key, pressed 2 s apart on a list of those names; with `later`,
    Orca is switched on while the program runs."""
    def act(x):
        for key in keys:
            press(x, key)
            time.sleep(2)

    log = with_orca(b"".join(entry_line(name) for name in names), act, prefix,
                    environment={} if later else None)
    return log, speech_after_keys(log)


def main():
    arguments = sys.argv[1:]
    later = arguments[:1] == ["--later"]
    if later:
        arguments = arguments[1:]
    names = [name for name in arguments[0].split(",") if name]
    keys = arguments[1:]

    log, heard = speech_after_pressing(names, keys, later, "orca-speech-")
    for key, speech in heard:
        print(f"{key}: {spoken(speech) or '(silence)'}")
    print(f"(Orca's debug output: {log})")


if __name__ == "__main__":
    main()
