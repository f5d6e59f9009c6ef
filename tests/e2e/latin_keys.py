"""Puts characters on spare keys of the X server's keyboard before the program starts.

xdotool types a character that no key carries by binding it to a key for a moment; the program
may still read that key with the old binding, and an upper-case letter arrives in lower case.
With every character on a key of its own, lower and upper case paired on one key, xdotool
finds them all in the keyboard map and types each exactly.
"""

_FIRST, _COUNT = 9, 247  # keycode 8 is reserved by XKB
_VENDOR_KEYSYMS = 0x10080000  # multimedia keys, which the tests never press


def keysym(character):
    code = ord(character)
    return code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF else 0x1000000 | code


def install(connection, characters):
    """Binds every character that no key carries yet to a spare key (vendor keys reused)."""
    keys = [list(key) for key in connection.display.get_keyboard_mapping(_FIRST, _COUNT)]
    per_key = len(keys[0])
    present = {symbol for key in keys for symbol in key}
    spare = [_FIRST + i for i, key in enumerate(keys)
             if all(s == 0 or s >= _VENDOR_KEYSYMS for s in key)]

    wanted = set(characters)
    bindings, bound = [], set()
    for character in sorted(wanted):
        if character in bound or keysym(character) in present:
            continue
        lower, upper = character.lower(), character.upper()
        if lower != upper and {lower, upper} <= wanted:
            bindings.append((keysym(lower), keysym(upper)))
            bound.update((lower, upper))
        else:
            bindings.append((keysym(character), keysym(character)))
            bound.add(character)
    if len(bindings) > len(spare):
        raise RuntimeError(f"{len(bindings)} characters need keys, {len(spare)} are spare")
    for key, (lower, upper) in zip(spare, bindings):
        connection.display.change_keyboard_mapping(key, [[lower, upper] + [0] * (per_key - 2)])
    connection.sync()
