"""A drag of text from another program, as a file manager or an editor on the desktop makes it:
an X client of its own that speaks the XDND protocol (version 5) with whatever window the
pointer is over, while the real pointer (XTEST) is pressed on the client's own window and moved
to the drop point.

    result = drag_text(x.display, start=(20, 20), end=field_point, text="Ladder")
    # result.accepted: whether the target took the drop (its XdndFinished said so)

The target is found as every drag source finds it: the deepest window under the pointer, from
the root down, that carries XdndAware (or names an XdndProxy), so a window manager's frame is
passed through exactly as on a desktop. The text is offered as UTF-8 under the three names
programs ask for, and handed over through the XdndSelection when the target converts it.
"""

import select
import time
from dataclasses import dataclass

from Xlib import X, Xatom, display
from Xlib.ext import xtest
from Xlib.protocol import event

XDND_VERSION = 5
TEXT_TYPES = ("text/plain;charset=utf-8", "UTF8_STRING", "text/plain")


@dataclass
class DragResult:
    target: int  # the window the drop was offered to (0: none under the pointer)
    status_accepted: bool  # the target's last XdndStatus said it would take the drop
    accepted: bool  # the target's XdndFinished said it took it
    converted: bool  # the target asked for the text


class DragSource:
    """One X client that owns a small window on the screen, from which drags start."""

    def __init__(self, display_name, at=(8, 8), size=(32, 32), timeout=10.0):
        self.display = display.Display(display_name)
        self.timeout = timeout
        self.root = self.display.screen().root
        self.window = self.root.create_window(
            at[0], at[1], size[0], size[1], 0, X.CopyFromParent, X.InputOutput,
            background_pixel=0x3050F0, override_redirect=True,
            event_mask=X.ButtonPressMask | X.ButtonReleaseMask | X.PointerMotionMask
            | X.PropertyChangeMask)
        self.window.map()
        self.display.sync()
        self.at = at
        self.size = size
        self._text = b""
        self._converted = False

    def close(self):
        self.display.close()

    def atom(self, name):
        return self.display.intern_atom(name)

    # --- the protocol ---------------------------------------------------------------------

    def _server_time(self):
        """A timestamp of the server's clock, as the press that starts a drag carries one."""
        self.window.change_property(self.atom("LENDLIST_DRAG_TIME"), Xatom.STRING, 8, b"")
        self.display.flush()
        found = self._wait(lambda e: e.type == X.PropertyNotify and e.window == self.window,
                           "the time stamp")
        return found.time

    def _find_target(self, point):
        """The window that takes drops at a root point, and where to send its messages."""
        window = self.root
        while True:
            coordinates = window.translate_coords(self.root, point[0], point[1])
            child = coordinates.child
            if not child or child == X.NONE:
                return 0, 0
            aware = child.get_property(self.atom("XdndAware"), Xatom.ATOM, 0, 1)
            if aware is not None and aware.value and aware.value[0] >= 3:
                proxy = child.get_property(self.atom("XdndProxy"), Xatom.WINDOW, 0, 1)
                via = proxy.value[0] if proxy is not None and proxy.value else child.id
                return child.id, via
            window = child

    def _send(self, to, kind, data):
        message = event.ClientMessage(window=to, client_type=self.atom(kind),
                                      data=(32, data + [0] * (5 - len(data))))
        self.display.send_event(to, message, event_mask=0)
        self.display.flush()

    def _serve(self, e):
        """Answers the target's request for the text (ConvertSelection of XdndSelection)."""
        if e.type != X.SelectionRequest:
            return
        kind = self.display.get_atom_name(e.target)
        prop = e.property if e.property != X.NONE else e.target
        if kind in TEXT_TYPES:
            e.requestor.change_property(prop, e.target, 8, self._text)
            self._converted = True
        elif kind == "TARGETS":
            e.requestor.change_property(prop, Xatom.ATOM, 32,
                                        [self.atom(name) for name in TEXT_TYPES])
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                       target=e.target, property=prop)
        e.requestor.send_event(notify, event_mask=0)
        self.display.flush()

    def _wait(self, wanted, what, timeout=None):
        """The next event for which wanted(event) holds, serving selection requests meanwhile."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while True:
            while self.display.pending_events():
                e = self.display.next_event()
                self._serve(e)
                if wanted(e):
                    return e
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"the drag source gave up waiting for {what}")
            select.select([self.display], [], [], min(left, 0.05))

    def _client_message(self, kind):
        wanted = self.atom(kind)
        return lambda e: (e.type == X.ClientMessage and e.window == self.window
                          and e.client_type == wanted)

    # --- a whole drag ---------------------------------------------------------------------

    def drag_text(self, end, text, steps=6):
        """Presses on the source's window, moves the pointer to end (a root point), offering the
        text to each target on the way, and releases there: a drop where the last target said
        it takes one, else a leave."""
        self._text = text.encode("utf-8")
        self._converted = False
        start = (self.at[0] + self.size[0] // 2, self.at[1] + self.size[1] // 2)
        xtest.fake_input(self.display, X.MotionNotify, x=start[0], y=start[1])
        xtest.fake_input(self.display, X.ButtonPress, 1)
        self.display.sync()
        self._wait(lambda e: e.type == X.ButtonPress and e.window == self.window, "the press")
        # A source grabs the pointer for the drag; the press's implicit grab already has it.
        timestamp = self._server_time()
        self.window.set_selection_owner(self.atom("XdndSelection"), timestamp)
        types = [self.atom(name) for name in TEXT_TYPES]

        target, via, accepted = 0, 0, False
        for step in range(1, steps + 1):
            point = (start[0] + (end[0] - start[0]) * step // steps,
                     start[1] + (end[1] - start[1]) * step // steps)
            xtest.fake_input(self.display, X.MotionNotify, x=point[0], y=point[1])
            self.display.sync()
            found, found_via = self._find_target(point)
            if found != target:
                if target:
                    self._send(via, "XdndLeave", [self.window.id])
                target, via, accepted = found, found_via, False
                if target:
                    self._send(via, "XdndEnter",
                               [self.window.id, XDND_VERSION << 24] + types)
            if not target:
                continue
            self._send(via, "XdndPosition",
                       [self.window.id, 0, (point[0] << 16) | point[1], timestamp,
                        self.atom("XdndActionCopy")])
            status = self._wait(self._client_message("XdndStatus"), "the target's status")
            accepted = bool(status.data[1][1] & 1)

        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()
        finished_ok = False
        if target and accepted:
            self._send(via, "XdndDrop", [self.window.id, 0, timestamp])
            finished = self._wait(self._client_message("XdndFinished"), "the target to finish")
            finished_ok = bool(finished.data[1][1] & 1)
        elif target:
            self._send(via, "XdndLeave", [self.window.id])
        return DragResult(target, accepted, finished_ok, self._converted)


def drag_text(display_name, end, text, **options):
    """One drag of text from a fresh source client to the root point end."""
    source = DragSource(display_name, **options)
    try:
        return source.drag_text(end, text)
    finally:
        source.close()
