"""The questions the tests ask the X server, through Debian's python3-xlib.

It does the few things the command-line tools on the machine cannot: ask a window politely to
close (WM_DELETE_WINDOW, as a window manager's close button does), read window geometry and
titles without a process per question, and read screen pixels. Input is left to xdotool, which
goes through the XTEST extension like a real keyboard and mouse. Windows are passed in and out
as their numbers, so that they compare and print plainly.
"""

from PIL import Image
from Xlib import X, display, error
from Xlib.protocol import event

XError = error.XError
# Every error a lost or refused connection raises: Xlib's own, or the socket's.
ConnectionErrors = (OSError, error.DisplayError, error.ConnectionClosedError)


class XConnection:
    """One connection to a local X server by its display name (":3")."""

    def __init__(self, display_name):
        self.display = display.Display(display_name)
        screen = self.display.screen()
        self._root = screen.root
        self.root = self._root.id
        self.width, self.height = screen.width_in_pixels, screen.height_in_pixels
        formats = {f.depth: f.bits_per_pixel for f in self.display.display.info.pixmap_formats}
        # The screenshots read 32-bit pixels as blue, green, red, unused.
        self._bgrx = (formats.get(screen.root_depth) == 32
                      and self.display.display.info.image_byte_order == X.LSBFirst)
        self._events = []
        self._framing_probe = None
        # Requests without a reply report their errors later; sync() raises them.
        self._errors = []
        self.display.set_error_handler(lambda error, request: self._errors.append(error))

    def close(self):
        try:
            self.display.close()
        except ConnectionErrors:
            pass  # the server has gone already

    def window(self, number):
        """Xlib's object for a window number, for what the helpers below do not ask."""
        return self.display.create_resource_object("window", number)

    def atom(self, name):
        return self.display.intern_atom(name)

    def children(self, window):
        return [child.id for child in self.window(window).query_tree().children]

    def is_viewable(self, window):
        return self.window(window).get_attributes().map_state == X.IsViewable

    def geometry(self, window):
        """The window's (x, y, width, height) on the screen, without any frame around it."""
        size = self.window(window).get_geometry()
        corner = self._root.translate_coords(window, 0, 0)
        return corner.x, corner.y, size.width, size.height

    def property(self, window, name):
        """A property's value, whole in one request: bytes for 8-bit data, else a sequence of
        numbers; None while the window has no such property."""
        reply = self.window(window).get_property(self.atom(name), X.AnyPropertyType, 0, 1 << 16)
        return None if reply is None else reply.value

    def title(self, window):
        value = self.property(window, "_NET_WM_NAME")
        if value is None:
            value = self.property(window, "WM_NAME")
        return None if value is None else bytes(value).decode("utf-8", "replace")

    def pid(self, window):
        value = self.property(window, "_NET_WM_PID")
        return value[0] if value else None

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
        message = event.ClientMessage(
            window=window, client_type=self.atom("WM_PROTOCOLS"),
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        self.window(window).send_event(message, event_mask=0)
        self.sync()

    def ask_window_manager(self, window, kind, values):
        """A request about a window to the window manager, as a taskbar or pager sends it: a
        client message of that type (names are turned into atoms) to the root window."""
        data = [self.atom(v) if isinstance(v, str) else v for v in values]
        message = event.ClientMessage(window=window, client_type=self.atom(kind),
                                      data=(32, data + [0] * (5 - len(data))))
        self._root.send_event(message, event_mask=X.SubstructureRedirectMask
                              | X.SubstructureNotifyMask)
        self.sync()

    def state(self, window):
        """The names in the window's _NET_WM_STATE."""
        return {self.display.get_atom_name(atom)
                for atom in (self.property(window, "_NET_WM_STATE") or [])}

    def watch_properties(self, window):
        """From now on, changes of the window's properties are counted (property_changes)."""
        self.window(window).change_attributes(event_mask=X.PropertyChangeMask)
        self.sync()

    def property_changes(self, window, name):
        """How often that property of a watched window has changed since watching began."""
        self.sync()
        while self.display.pending_events():
            self._events.append(self.display.next_event())
        wanted = self.atom(name)
        return sum(1 for e in self._events
                   if e.type == X.PropertyNotify and e.window.id == window and e.atom == wanted)

    def create_window(self, x, y, width, height, background=0x0000FF):
        """A plain window of this connection's own, shown at once and never framed by a window
        manager. It records the mouse button presses it receives (see button_presses)."""
        window = self._root.create_window(
            x, y, width, height, 0, X.CopyFromParent, X.InputOutput, background_pixel=background,
            override_redirect=True, event_mask=X.ButtonPressMask)
        window.map()
        self.sync()
        return window.id

    def window_manager_frames(self):
        """Whether a window manager frames a new window now: a window of this connection's own
        is mapped (again, should a request have gone unanswered) and looked at until its parent
        is a frame; it is withdrawn again once it has one. It is kept, never destroyed: its
        number would be given to this connection's next window, which the window manager, still
        busy with the old one, might then unmap."""
        if self._framing_probe is None:
            self._framing_probe = self._root.create_window(
                0, 0, 1, 1, 0, X.CopyFromParent, X.InputOutput)
        probe = self._framing_probe
        if probe.query_tree().parent.id != self._root.id:
            probe.unmap()
            self.sync()
            return True
        probe.map()
        self.sync()
        return False

    def button_presses(self, window):
        """The (button, x, y) of each press the window has received so far, x and y on it."""
        self.sync()
        while self.display.pending_events():
            self._events.append(self.display.next_event())
        return [(e.detail, e.event_x, e.event_y) for e in self._events
                if e.type == X.ButtonPress and e.window.id == window]

    def focus(self):
        focus = self.display.get_input_focus().focus
        return getattr(focus, "id", focus)  # None and PointerRoot come as plain numbers

    def set_focus(self, window):
        self.display.set_input_focus(window, X.RevertToPointerRoot, X.CurrentTime)
        self.sync()

    def screenshot(self, x=0, y=0, width=None, height=None):
        """The screen's pixels there as an RGB image (PIL)."""
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        if not self._bgrx:
            raise RuntimeError("only 24-bit colour screens in LSB-first byte order are read")
        reply = self._root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (width, height), reply.data, "raw", "BGRX")

    def sync(self):
        """Returns once the server has handled every request sent before; raises the first X
        error one of them caused."""
        self.display.sync()
        if self._errors:
            first, self._errors[:] = self._errors[0], []
            raise first
