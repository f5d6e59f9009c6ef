"""A tiny X11 protocol client on the standard library alone.

It does the few things the command-line tools on the machine cannot: ask a window politely to
close (WM_DELETE_WINDOW, as a window manager's close button does), read window geometry and
titles without a process per question, and read screen pixels. Input is left to xdotool, which
goes through the XTEST extension like a real keyboard and mouse.
"""

import os
import socket
import struct

_CREATE_WINDOW = 1
_GET_WINDOW_ATTRIBUTES = 3
_MAP_WINDOW = 8
_GET_GEOMETRY = 14
_QUERY_TREE = 15
_INTERN_ATOM = 16
_GET_PROPERTY = 20
_SEND_EVENT = 25
_TRANSLATE_COORDINATES = 40
_SET_INPUT_FOCUS = 42
_GET_INPUT_FOCUS = 43
_GET_IMAGE = 73

_BUTTON_PRESS = 4
_CLIENT_MESSAGE = 33
_BUTTON_PRESS_MASK = 1 << 2
_Z_PIXMAP = 2
_MAP_STATE_VIEWABLE = 2


class XError(Exception):
    def __init__(self, code, opcode, bad_value):
        super().__init__(f"X error {code} in request {opcode} (value {bad_value:#x})")
        self.code = code


class Image:
    """Pixels read from the screen, as (red, green, blue) tuples."""

    def __init__(self, width, height, rows_bgrx):
        self.width, self.height = width, height
        self._data = rows_bgrx

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel {x},{y} outside {self.width}x{self.height}")
        offset = (y * self.width + x) * 4
        blue, green, red = self._data[offset:offset + 3]
        return red, green, blue

    def save_ppm(self, path):
        rgb = bytearray(self.width * self.height * 3)
        rgb[0::3] = self._data[2::4]
        rgb[1::3] = self._data[1::4]
        rgb[2::3] = self._data[0::4]
        with open(path, "wb") as out:
            out.write(b"P6 %d %d 255\n" % (self.width, self.height))
            out.write(rgb)


class XConnection:
    """One connection to a local X server by its display name (":3")."""

    def __init__(self, display):
        number = display.lstrip(":").split(".")[0]
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.connect(f"/tmp/.X11-unix/X{number}")
        self._sequence = 0
        self._atoms = {}
        self._events = []
        self._next_id = 1
        self._setup()

    def close(self):
        self._socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    # --- the questions the tests ask -------------------------------------------------------

    def atom(self, name):
        if name not in self._atoms:
            encoded = name.encode()
            reply = self._request(_INTERN_ATOM, 0,
                                  struct.pack("<HH", len(encoded), 0) + _pad(encoded))
            self._atoms[name] = struct.unpack_from("<I", reply, 8)[0]
        return self._atoms[name]

    def children(self, window):
        reply = self._request(_QUERY_TREE, 0, struct.pack("<I", window))
        count = struct.unpack_from("<H", reply, 16)[0]
        return list(struct.unpack_from(f"<{count}I", reply, 32))

    def is_viewable(self, window):
        reply = self._request(_GET_WINDOW_ATTRIBUTES, 0, struct.pack("<I", window))
        return reply[26] == _MAP_STATE_VIEWABLE

    def geometry(self, window):
        """The window's (x, y, width, height) on the screen, without any frame around it."""
        reply = self._request(_GET_GEOMETRY, 0, struct.pack("<I", window))
        width, height = struct.unpack_from("<HH", reply, 16)
        reply = self._request(_TRANSLATE_COORDINATES, 0,
                              struct.pack("<IIhh", window, self.root, 0, 0))
        x, y = struct.unpack_from("<hh", reply, 12)
        return x, y, width, height

    def property_bytes(self, window, name):
        reply = self._request(_GET_PROPERTY, 0,
                              struct.pack("<IIIII", window, self.atom(name), 0, 0, 1 << 16))
        unit = reply[1] // 8
        count = struct.unpack_from("<I", reply, 16)[0]
        return bytes(reply[32:32 + unit * count]) if unit else None

    def title(self, window):
        value = self.property_bytes(window, "_NET_WM_NAME")
        if value is None:
            value = self.property_bytes(window, "WM_NAME")
        return None if value is None else value.decode("utf-8", "replace")

    def pid(self, window):
        value = self.property_bytes(window, "_NET_WM_PID")
        return struct.unpack("<I", value[:4])[0] if value and len(value) >= 4 else None

    def transient_for(self, window):
        value = self.property_bytes(window, "WM_TRANSIENT_FOR")
        return struct.unpack("<I", value[:4])[0] if value and len(value) >= 4 else None

    def client_windows(self, pid):
        """Every window that carries the process's id, whether a window manager framed it or not."""
        found = []
        pending = [self.root]
        while pending:
            window = pending.pop()
            try:
                for child in self.children(window):
                    if self.pid(child) == pid:
                        found.append(child)
                    else:
                        pending.append(child)
            except XError:
                pass  # destroyed while we looked
        return found

    def request_close(self, window):
        """What a window manager's close button sends: WM_PROTOCOLS / WM_DELETE_WINDOW."""
        data = struct.pack("<5I", self.atom("WM_DELETE_WINDOW"), 0, 0, 0, 0)
        event = struct.pack("<BBHII", _CLIENT_MESSAGE, 32, 0, window,
                            self.atom("WM_PROTOCOLS")) + data
        self._send(_SEND_EVENT, 0, struct.pack("<II", window, 0) + event)
        self.sync()

    def create_window(self, x, y, width, height, background=0x0000FF):
        """A plain window of this connection's own, shown at once and never framed by a window
        manager. It records the mouse button presses it receives (see button_presses)."""
        window = self._id_base | (self._next_id & self._id_mask)
        self._next_id += 1
        values = struct.pack("<III", background, 1, _BUTTON_PRESS_MASK)
        self._send(_CREATE_WINDOW, 0,
                   struct.pack("<IIhhHHHHII", window, self.root, x, y, width, height, 0, 1, 0,
                               0x2 | 0x200 | 0x800) + values)
        self._send(_MAP_WINDOW, 0, struct.pack("<I", window))
        self.sync()
        return window

    def button_presses(self, window):
        """The (button, x, y) of each press the window has received so far, x and y on it."""
        self.sync()
        presses = []
        for event in self._events:
            receiver = struct.unpack_from("<I", event, 12)[0]
            if event[0] & 0x7F == _BUTTON_PRESS and receiver == window:
                presses.append((event[1], *struct.unpack_from("<hh", event, 24)))
        return presses

    def focus(self):
        reply = self._request(_GET_INPUT_FOCUS, 0, b"")
        return struct.unpack_from("<I", reply, 8)[0]

    def set_focus(self, window):
        self._send(_SET_INPUT_FOCUS, 1, struct.pack("<II", window, 0))
        self.sync()

    def screenshot(self, x=0, y=0, width=None, height=None):
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        if self._bits_per_pixel != 32 or self._image_lsb_first is not True:
            raise RuntimeError("only 24-bit colour screens in LSB-first byte order are read")
        reply = self._request(_GET_IMAGE, _Z_PIXMAP,
                              struct.pack("<IhhHHI", self.root, x, y, width, height, 0xFFFFFFFF))
        return Image(width, height, bytes(reply[32:32 + width * height * 4]))

    def sync(self):
        """Returns once the server has handled every request sent before."""
        self._request(_GET_INPUT_FOCUS, 0, b"")

    # --- the wire --------------------------------------------------------------------------

    def _setup(self):
        self._socket.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
        head = self._read(8)
        data = self._read(struct.unpack_from("<H", head, 6)[0] * 4)
        if head[0] != 1:
            reason = data[:head[1]].decode(errors="replace")
            raise ConnectionError(f"X server refused the connection: {reason}")
        self._id_base, self._id_mask = struct.unpack_from("<II", data, 4)
        vendor_length, = struct.unpack_from("<H", data, 16)
        screens, formats, image_byte_order = data[20], data[21], data[22]
        offset = 32 + len(_pad(b"\0" * vendor_length))
        depth_bpp = {}
        for _ in range(formats):
            depth_bpp[data[offset]] = data[offset + 1]
            offset += 8
        if screens < 1:
            raise ConnectionError("X server has no screen")
        self.root, = struct.unpack_from("<I", data, offset)
        self.width, self.height = struct.unpack_from("<HH", data, offset + 20)
        depth = data[offset + 38]
        self._bits_per_pixel = depth_bpp.get(depth)
        self._image_lsb_first = image_byte_order == 0

    def _send(self, opcode, detail, body):
        body = _pad(body)
        self._socket.sendall(struct.pack("<BBH", opcode, detail, 1 + len(body) // 4) + body)
        self._sequence = (self._sequence + 1) & 0xFFFF
        return self._sequence

    def _request(self, opcode, detail, body):
        sequence = self._send(opcode, detail, body)
        while True:
            message = self._read(32)
            kind = message[0]
            if kind == 0:
                code, seq, bad_value, _, failed_opcode = struct.unpack_from("<BHIHB", message, 1)
                raise XError(code, failed_opcode, bad_value)
            if kind == 1:
                extra = struct.unpack_from("<I", message, 4)[0] * 4
                message += self._read(extra)
                if struct.unpack_from("<H", message, 2)[0] == sequence:
                    return message
            elif kind & 0x7F == 35:  # a generic event carries more than 32 bytes
                self._read(struct.unpack_from("<I", message, 4)[0] * 4)
            else:
                self._events.append(bytes(message))

    def _read(self, size):
        chunks = bytearray()
        while len(chunks) < size:
            chunk = self._socket.recv(size - len(chunks))
            if not chunk:
                raise ConnectionError("X server closed the connection")
            chunks += chunk
        return chunks


def _pad(data):
    return data + b"\0" * (-len(data) % 4)


def display_exists(display):
    number = display.lstrip(":").split(".")[0]
    return os.path.exists(f"/tmp/.X11-unix/X{number}")
