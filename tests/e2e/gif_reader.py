"""Reads the skin's GIF pictures into RGB pixels, with the standard library only.

Enough GIF for single-frame, non-interlaced pictures, which is all the skin holds.
"""

import struct


def read_gif(path):
    """(width, height, pixels): pixels as a list of (red, green, blue) tuples, row by row."""
    with open(path, "rb") as picture:
        data = picture.read()
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise ValueError(f"{path} is no GIF")
    width, height, flags = struct.unpack("<HHB", data[6:11])
    at = 13
    palette = []
    if flags & 0x80:
        at, palette = _colour_table(data, at, flags)
    while at < len(data):
        block = data[at]
        if block == 0x21:  # extension: label, then sub-blocks
            at = _skip_sub_blocks(data, at + 2)
        elif block == 0x2C:  # image descriptor
            left, top, w, h, image_flags = struct.unpack("<HHHHB", data[at + 1:at + 10])
            at += 10
            if image_flags & 0x80:
                at, palette = _colour_table(data, at, image_flags)
            if image_flags & 0x40 or (left, top, w, h) != (0, 0, width, height):
                raise ValueError(f"{path}: interlaced or partial images are not read")
            minimum_code_size = data[at]
            codes = bytearray()
            i = at + 1
            while data[i]:
                codes += data[i + 1:i + 1 + data[i]]
                i += data[i] + 1
            indices = _decompress(codes, minimum_code_size)
            if len(indices) < width * height:
                raise ValueError(f"{path}: image data ends early")
            return width, height, [palette[index] for index in indices[:width * height]]
        else:
            break
    raise ValueError(f"{path} holds no image")


def _colour_table(data, at, flags):
    count = 2 << (flags & 7)
    table = [tuple(data[at + 3 * i:at + 3 * i + 3]) for i in range(count)]
    return at + 3 * count, table


def _skip_sub_blocks(data, at):
    while data[at]:
        at += data[at] + 1
    return at + 1


def _decompress(codes, minimum_code_size):
    clear = 1 << minimum_code_size
    end = clear + 1
    size = minimum_code_size + 1
    table = [bytes([i]) for i in range(clear)] + [b"", b""]
    out = bytearray()
    previous = None
    bits = 0
    count = 0
    at = 0
    while True:
        while count < size:
            if at >= len(codes):
                return out
            bits |= codes[at] << count
            at += 1
            count += 8
        code = bits & ((1 << size) - 1)
        bits >>= size
        count -= size
        if code == clear:
            size = minimum_code_size + 1
            del table[clear + 2:]
            previous = None
            continue
        if code == end:
            return out
        if previous is None:
            entry = table[code]
        else:
            entry = table[code] if code < len(table) else previous + previous[:1]
            if len(table) < 4096:
                table.append(previous + entry[:1])
        out += entry
        previous = entry
        if len(table) == 1 << size and size < 12:
            size += 1
