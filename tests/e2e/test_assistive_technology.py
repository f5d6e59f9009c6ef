"""The program as a screen reader sees and drives it: a real AT-SPI client (pyatspi) on a
private D-Bus session, talking to the real program out of process; and the buttons' keys under
real key presses."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from gi.repository import Gio, GLib

from harness import EndToEndTest, wait_for
from layout import (ABOUT_OK_BUTTON, ABOUT_WINDOW_SIZE, BLACK, EMBLEM, EXIT_BUTTON,
                    MAIN_WINDOW_SIZE, NEW_BUTTON, OBJECT_FIELD, centre, row, scaled)
from test_editor import entry

# One private session bus for the module: pyatspi connects to it once, when it is imported, so
# its address must be set before. The accessibility bus and its registry start on demand.
_bus = None
_runtime_folder = None
pyatspi = None


def setUpModule():
    global _bus, _runtime_folder, pyatspi
    # The accessibility bus's socket goes into the runtime folder of the services the session
    # starts, named for the display alone: a folder of its own keeps it apart from every other
    # session's on the machine.
    _runtime_folder = tempfile.mkdtemp(prefix="lendlist-e2e-bus-")
    _bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                            env={**os.environ, "XDG_RUNTIME_DIR": _runtime_folder},
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = _bus.stdout.readline().decode().strip()
    import pyatspi as client
    pyatspi = client



def tearDownModule():
    if _bus:
        _bus.terminate()
        _bus.wait()
        _bus.stdout.close()
        shutil.rmtree(_runtime_folder, ignore_errors=True)


ENTRIES = entry("Camera", "Anna")


class ScreenReaderClient(EndToEndTest):
    """What the cases below ask through AT-SPI, and how they start the program."""

    scale = 1

    def start_program(self, data=ENTRIES, always_on=True):
        """The program, read by assistive technology from its start (else only once the
        session's accessibility status says so)."""
        environment = {"DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
                       "QT_SCALE_FACTOR": str(self.scale)}
        if always_on:
            environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        program = self.start(data=data, environment=environment)
        self.window = program.wait_for_window(
            lambda window: window.size() == scaled(MAIN_WINDOW_SIZE, self.scale)
            and window.pixel(*scaled(EMBLEM, self.scale)) != BLACK, "the main window")
        if always_on:
            self.app = wait_for(lambda: self._application(program.process.pid),
                                "the program on the accessibility bus")
        return program

    def _application(self, pid):
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app and app.get_process_id() == pid and app.childCount:
                    return app
            except Exception:  # an application of an earlier test, gone meanwhile
                pass
        return None

    def find(self, role, name, root=None):
        found = pyatspi.findDescendant(root or self.app,
                                       lambda a: a.getRole() == role and a.name == name)
        self.assertIsNotNone(found, f"no {role} named {name}")
        return found

    def button(self, name, root=None):
        return self.find(pyatspi.ROLE_PUSH_BUTTON, name, root)

    def press(self, name, root=None):
        action = self.button(name, root).queryAction()
        self.assertEqual(action.getName(0), "Press")
        action.doAction(0)

    def field(self, name):
        return self.find(pyatspi.ROLE_TEXT, name)

    def showing(self, accessible):
        return accessible.getState().contains(pyatspi.STATE_SHOWING)

    def sensitive(self, accessible):
        return accessible.getState().contains(pyatspi.STATE_SENSITIVE)

    def editor_open(self):
        return self.showing(self.field("Object"))

    def listen(self, *event_types):
        """Records each event of those types as (type, source role, source name, detail1), read
        when it arrives: an entry item names the entry at its position at that time."""
        received = []

        def listener(event):
            source = event.source
            received.append((event.type, source.getRole(), source.name, event.detail1))

        pyatspi.Registry.registerEventListener(listener, *event_types)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listener, *event_types)
        return received

    def wait_for_events(self, received, expected, what):
        """Waits until the events received so far are exactly those expected (in any order),
        dispatching them meanwhile, and empties the record."""
        def arrived():
            while GLib.MainContext.default().iteration(False):
                pass
            return sorted(received) == sorted(expected)
        try:
            wait_for(arrived, what)
        except AssertionError:
            self.fail(f"{what}: received {received}")
        received.clear()

    def tree(self, accessible):
        """(role name, name, [children]) down from the accessible, a list's items left out."""
        children = [] if accessible.getRole() == pyatspi.ROLE_TABLE else [
            self.tree(child) for child in accessible]
        return (accessible.getRoleName(), accessible.name, children)

    def about_dialog(self):
        return wait_for(lambda: pyatspi.findDescendant(
            self.app, lambda a: a.getRole() == pyatspi.ROLE_DIALOG and self.showing(a)),
            "the about window")

    def entries(self):
        return self.find(pyatspi.ROLE_TABLE, "Entries")

    def dispatched(self, condition):
        """The condition, once the events received so far have been dispatched."""
        while GLib.MainContext.default().iteration(False):
            pass
        return condition()

    def object_text(self):
        return self.field("Object").queryText().getText(0, -1)

    def edit_and_back(self):
        """The focus entry's object, as the edit command loads it."""
        self.press("Edit")
        wait_for(self.editor_open, "the editor")
        loaded = self.object_text()
        self.press("Back")
        wait_for(lambda: not self.editor_open(), "the editor to close")
        return loaded


class ScreenReader(ScreenReaderClient):

    def test_entry_added_and_edited_through_actions_and_text_only(self):
        program = self.start_program()
        self.press("New")
        wait_for(self.editor_open, "the editor")
        # A line end and a character outside the code page, as a paste would bring them.
        self.field("Object").queryEditableText().setTextContents("Nail\nGun \u0394")
        self.field("Name").queryEditableText().setTextContents("Bo")
        self.press("OK")
        wait_for(lambda: not self.editor_open(), "the editor to close")

        self.press("Edit")  # the focus entry: the one just added
        wait_for(self.editor_open, "the editor")
        self.assertEqual(self.field("Object").queryText().getText(0, -1), "Nail Gun")
        self.field("Name").queryEditableText().setTextContents("Cleo")
        self.press("OK")
        wait_for(lambda: not self.editor_open(), "the editor to close")

        self.press("Exit")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(),
                         entry("Camera", "Anna") + entry("Nail Gun", "Cleo"))

    def test_controls_under_the_editor_neither_show_nor_act(self):
        program = self.start_program()
        self.find(pyatspi.ROLE_LIST_ITEM, "Camera, Anna")
        self.press("New")
        wait_for(self.editor_open, "the editor")
        for name in ("New", "Delete", "Edit"):
            self.assertFalse(self.showing(self.button(name)), name)
        entries = self.find(pyatspi.ROLE_TABLE, "Entries")
        self.assertFalse(self.showing(entries))
        # Delete on the covered button: nothing happens, the editor stays.
        self.press("Delete")
        self.press("Back")
        wait_for(lambda: not self.editor_open(), "the editor to close")
        self.assertTrue(self.showing(self.button("Delete")))
        self.press("Exit")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), ENTRIES)

    def test_about_action_returns_while_the_about_window_is_open(self):
        program = self.start_program()
        self.press("About")  # a modal loop inside the call would hold it until the window closed
        about = wait_for(lambda: [w for w in program.windows() if w.size() == ABOUT_WINDOW_SIZE],
                         "the about window")[0]
        self.assertFalse(self.sensitive(self.button("New")))
        self.assertFalse(self.sensitive(self.find(pyatspi.ROLE_TABLE, "Entries")))
        self.press("New")  # behind the modal window: nothing
        about_ok = [b for b in pyatspi.findAllDescendants(
            self.app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "OK")
            if self.showing(b) and self.sensitive(b)]
        self.assertEqual(len(about_ok), 1)
        about_ok[0].queryAction().doAction(0)
        wait_for(lambda: not about.is_viewable(), "the about window to close")
        self.assertTrue(self.sensitive(self.button("New")))
        self.assertFalse(self.editor_open())

    def test_every_entry_is_there_with_its_selection(self):
        names = ["Axe", "Book", "Camera", "Drill", "Easel", "Fan", "Globe", "Hose"]
        self.start_program(data=b"".join(entry(name, "Anna") for name in names))
        entries = self.find(pyatspi.ROLE_TABLE, "Entries")
        self.assertEqual([item.name for item in entries], [f"{n}, Anna" for n in names])
        hose = entries[7]  # out of sight at the start

        def selected():
            return [i for i, item in enumerate(entries)
                    if item.getState().contains(pyatspi.STATE_SELECTED)]

        self.x.key("End")
        self.x.key("space")
        wait_for(lambda: selected() == [7], "the last entry to be selected")
        self.assertEqual(hose.name, "Hose, Anna")  # the same object after the scroll
        self.assertTrue(hose.getState().contains(pyatspi.STATE_SHOWING))
        self.assertFalse(entries[0].getState().contains(pyatspi.STATE_SHOWING))

    def test_selection_changes_reach_the_entry_items_and_the_list(self):
        program = self.start_program(data=entry("Axe", "Anna") + entry("Book", "Anna") +
                                     entry("Camera", "Anna"))
        received = self.listen("object:state-changed:selected", "object:selection-changed")

        def selected(name, value):
            return ("object:state-changed:selected", pyatspi.ROLE_LIST_ITEM, f"{name}, Anna",
                    value)
        selection_changed = ("object:selection-changed", pyatspi.ROLE_TABLE, "Entries", 0)

        window = program.main_window()
        self.x.click(window.at(*row(0)))
        self.wait_for_events(received, [selected("Axe", 1), selection_changed], "a click")
        self.x.click(window.at(*row(1)))
        self.wait_for_events(received, [selected("Book", 1), selection_changed], "a click")
        # Type-to-search selects only the entry it finds (the first typed character).
        self.x.key("c")
        self.wait_for_events(received, [selected("Axe", 0), selected("Book", 0),
                                        selected("Camera", 1), selection_changed],
                             "type-to-search")
        self.x.key("space")  # the focus entry: Camera
        self.wait_for_events(received, [selected("Camera", 0), selection_changed], "Space")
        self.x.click(window.at(*row(0)))
        self.wait_for_events(received, [selected("Axe", 1), selection_changed], "a click")
        # The delete removes Axe: Book, now where Axe was, did not change its selected state.
        self.press("Delete")
        self.wait_for_events(received, [selection_changed], "the delete")
        self.press("Exit")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), entry("Book", "Anna") + entry("Camera", "Anna"))

    def test_windows_are_named_windows_and_a_point_finds_its_control(self):
        program = self.start_program()
        main = self.app[0]
        self.assertEqual((main.getRole(), main.name), (pyatspi.ROLE_FRAME, "Lendlist"))
        window = program.main_window()
        component = main.queryComponent()
        for rect, name in ((NEW_BUTTON, "New"), (EXIT_BUTTON, "Exit")):
            found = component.getAccessibleAtPoint(*window.at(*centre(rect)),
                                                   pyatspi.DESKTOP_COORDS)
            self.assertEqual((found.getRole(), found.name), (pyatspi.ROLE_PUSH_BUTTON, name))
        found = component.getAccessibleAtPoint(*window.at(*row(0)), pyatspi.DESKTOP_COORDS)
        self.assertEqual((found.getRole(), found.name), (pyatspi.ROLE_LIST_ITEM, "Camera, Anna"))

        self.press("About")
        about = wait_for(lambda: pyatspi.findDescendant(
            self.app, lambda a: a.getRole() == pyatspi.ROLE_DIALOG and self.showing(a)),
            "the about window")
        self.assertEqual(about.name, "About Lendlist")
        links = pyatspi.findAllDescendants(about, lambda a: a.getRole() == pyatspi.ROLE_LINK)
        self.assertEqual([(link.name, link.description) for link in links],
                         [("tolvar.example.org", "https://tolvar.example.org/"),
                          ("brenmoor.example.org", "https://brenmoor.example.org/")])

    def test_windows_hold_what_a_user_reads_or_acts_on_and_no_decoration(self):
        self.start_program()
        self.assertEqual(self.tree(self.app[0]), ("frame", "Lendlist", [
            ("table", "Entries", []),
            ("panel", "Window buttons", [("push button", "About", []),
                                         ("push button", "Exit", [])]),
            ("panel", "Commands", [("push button", "New", []), ("push button", "Delete", []),
                                   ("push button", "Edit", [])]),
            ("panel", "Editor", [("push button", "OK", []), ("push button", "Back", []),
                                 ("text", "Object", []), ("text", "Name", [])])]))
        self.press("About")
        self.assertEqual(self.tree(self.about_dialog()), ("dialog", "About Lendlist", [
            ("label", "Lendlist version 1.0", []),
            ("label", "\u00a9 2026 the Lendlist authors", []),
            ("push button", "OK", []),
            ("link", "tolvar.example.org", []),
            ("link", "brenmoor.example.org", [])]))

    def test_about_window_lettering_is_static_text(self):
        self.start_program()
        self.press("About")
        about = self.about_dialog()
        self.assertEqual(about.name, "About Lendlist")
        labels = pyatspi.findAllDescendants(about, lambda a: a.getRole() == pyatspi.ROLE_LABEL)
        self.assertEqual([label.queryText().getText(0, -1) for label in labels],
                         ["Lendlist version 1.0", "\u00a9 2026 the Lendlist authors"])
        # Each lies on its line of the picture: the title above the notice, both inside the
        # window and above the first link.
        window = about.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        link = self.find(pyatspi.ROLE_LINK, "tolvar.example.org", about).queryComponent() \
            .getExtents(pyatspi.DESKTOP_COORDS)
        title, notice = (label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                         for label in labels)
        self.assertTrue(window.y < title.y < title.y + title.height <= notice.y < link.y)
        for line in (title, notice):
            self.assertTrue(window.x <= line.x and line.x + line.width <= window.x + window.width)
            self.assertTrue(self.showing(labels[0]))

    def test_buttons_announce_their_keys_and_the_keys_work(self):
        program = self.start_program()
        bindings = {name: self.button(name).queryAction().getKeyBinding(0)
                    for name in ("New", "Delete", "Edit", "OK", "Back", "About", "Exit")}
        self.assertEqual(bindings, {"New": "<Alt>n", "Delete": "<Alt>d", "Edit": "<Alt>e",
                                    "OK": "<Alt>o", "Back": "<Alt>b", "About": "<Alt>i",
                                    "Exit": "<Alt>x"})
        # Add an entry by keyboard alone.
        self.x.key("alt+n")
        wait_for(self.editor_open, "the editor")
        self.x.type("Drill")
        self.x.key("Return")
        self.x.type("Eve")
        self.x.key("alt+o")
        wait_for(lambda: not self.editor_open(), "the editor to close")
        # Edit the focus entry (Drill, just added), then leave without a change.
        self.x.key("alt+e")
        wait_for(self.editor_open, "the editor")
        self.x.key("alt+b")
        wait_for(lambda: not self.editor_open(), "the editor to close")
        # The about window and its OK.
        self.x.key("alt+i")
        about = wait_for(lambda: [w for w in program.windows() if w.size() == ABOUT_WINDOW_SIZE],
                         "the about window")[0]
        self.x.key("alt+o")
        wait_for(lambda: not about.is_viewable(), "the about window to close")
        # Up to Camera, select it with Space, delete it, and leave.
        self.x.key("Up")
        self.x.key("space")
        self.x.key("alt+d")
        self.x.key("alt+x")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), entry("Drill", "Eve"))

    def test_an_entry_is_chosen_through_the_table_and_item_actions_alone(self):
        program = self.start_program(data=entry("Axe", "Anna") + entry("Book", "Anna") +
                                     entry("Camera", "Anna"))
        table = self.entries().queryTable()
        self.assertEqual((table.nRows, table.nColumns), (3, 1))
        camera = table.getAccessibleAt(2, 0)
        self.assertEqual(camera.name, "Camera, Anna")
        # Selecting a row is a click on it: it toggles the entry and makes it the focus entry.
        self.assertTrue(table.addRowSelection(2))
        self.assertEqual(table.getSelectedRows(), [2])
        self.assertTrue(camera.getState().contains(pyatspi.STATE_SELECTED))
        self.assertEqual(self.edit_and_back(), "Camera")
        # Focusing an item makes it the focus entry, its selection as it was.
        self.assertTrue(table.getAccessibleAt(1, 0).queryComponent().grabFocus())
        self.assertEqual(self.edit_and_back(), "Book")
        self.assertEqual(table.getSelectedRows(), [2])
        # The item's own toggle action, then the row taken out of the selection again.
        axe = table.getAccessibleAt(0, 0).queryAction()
        toggle = [i for i in range(axe.nActions) if axe.getName(i) == "Toggle"]
        self.assertEqual(len(toggle), 1)
        axe.doAction(toggle[0])
        wait_for(lambda: table.getSelectedRows() == [0, 2], "Axe to be selected")
        self.assertTrue(table.removeRowSelection(2))
        self.assertEqual((table.nSelectedRows, table.getSelectedRows()), (1, [0]))
        self.press("Delete")
        wait_for(lambda: table.nRows == 2, "the delete")
        self.press("Exit")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.data_file(), entry("Book", "Anna") + entry("Camera", "Anna"))

    def test_entries_under_the_editor_are_not_chosen(self):
        self.start_program(data=entry("Axe", "Anna") + entry("Book", "Anna"))
        table = self.entries().queryTable()
        self.press("New")
        wait_for(self.editor_open, "the editor")
        self.assertFalse(table.addRowSelection(1))
        item = table.getAccessibleAt(1, 0).queryAction()
        item.doAction([i for i in range(item.nActions) if item.getName(i) == "Toggle"][0])
        self.press("Back")
        wait_for(lambda: not self.editor_open(), "the editor to close")
        self.assertEqual(table.getSelectedRows(), [])

    def test_a_long_list_tells_its_rows_and_heading_through_the_table(self):
        names = [f"Object {number:05}" for number in range(5000)]
        self.start_program(data=b"".join(entry(name, "Anna") for name in names))
        table = self.entries().queryTable()
        self.assertEqual((table.nRows, table.nColumns), (5000, 1))
        self.assertEqual(table.getAccessibleAt(4999, 0).name, "Object 04999, Anna")
        header = table.getColumnHeader(0)
        self.assertEqual((header.getRole(), header.name),
                         (pyatspi.ROLE_TABLE_COLUMN_HEADER, "OBJECT/NAME"))
        self.assertEqual(table.getColumnDescription(0), "OBJECT/NAME")

    def test_the_focus_entry_is_what_is_heard_when_the_list_gains_the_focus(self):
        self.start_program(data=entry("Axe", "Anna") + entry("Book", "Anna"))
        focused = []

        def listener(event):
            if event.detail1:
                focused.append((event.source.getRole(), event.source.name))
        pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listener,
                        "object:state-changed:focused")
        # The edit command lends the keyboard to the editor; the list takes it back after.
        self.edit_and_back()

        def heard():
            return [f for f in focused if f[1] == "Entries" or f[0] == pyatspi.ROLE_LIST_ITEM]
        try:
            wait_for(lambda: self.dispatched(heard), "the focus entry to be focused")
        except AssertionError:
            self.fail(f"focused: {focused}")
        self.edit_and_back()  # again, and nothing else is heard meanwhile
        wait_for(lambda: self.dispatched(lambda: len(heard()) == 2), "the focus entry again")
        self.assertEqual(heard(), [(pyatspi.ROLE_LIST_ITEM, "Axe, Anna")] * 2)

    def test_deleted_and_added_entries_are_heard_as_removed_and_added(self):
        self.start_program(data=entry("Axe", "Anna") + entry("Book", "Anna") +
                           entry("Camera", "Anna"))
        table = self.entries().queryTable()
        table.addRowSelection(0)
        table.addRowSelection(2)  # the focus entry
        received = self.listen("object:children-changed", "object:state-changed:selected",
                               "object:selection-changed", "object:state-changed:focused")

        def children(kind, index):
            return (f"object:children-changed:{kind}", pyatspi.ROLE_TABLE, "Entries", index)
        selection_changed = ("object:selection-changed", pyatspi.ROLE_TABLE, "Entries", 0)

        self.press("Delete")

        def arrived():
            return selection_changed in received and any(
                r[0] == "object:state-changed:focused" and r[3] for r in received)
        wait_for(lambda: self.dispatched(arrived), "the delete")
        focused = [r[2] for r in received if r[0] == "object:state-changed:focused" and r[3]]
        self.assertEqual(focused[-1], "Book, Anna")  # the new focus entry
        self.assertEqual([r for r in received if r[0] != "object:state-changed:focused"],
                         [children("remove", 2), children("remove", 0), selection_changed])
        received.clear()

        self.press("New")
        wait_for(self.editor_open, "the editor")
        self.field("Object").queryEditableText().setTextContents("Drill")
        self.press("OK")
        wait_for(lambda: self.dispatched(lambda: children("add", 1) in received), "the new entry")
        self.assertEqual(table.getAccessibleAt(1, 0).name, "Drill")

    def test_an_item_keeps_its_entry_and_a_delete_of_the_focus_entry_focuses_another(self):
        self.start_program(data=entry("Axe", "Anna") + entry("Book", "Anna") +
                           entry("Camera", "Anna") + entry("Drill", "Anna"))
        table = self.entries().queryTable()
        table.addRowSelection(1)  # Book, the focus entry
        book, camera, drill = (table.getAccessibleAt(row, 0) for row in (1, 2, 3))
        focused = []

        def listener(event):
            if event.detail1:
                focused.append(event.source)
        pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listener,
                        "object:state-changed:focused")
        self.press("Delete")  # Camera moves up into Book's row, and takes the focus
        wait_for(lambda: self.dispatched(lambda: focused), "the new focus entry")
        # The focus is on another object than before, the one that stood for Camera all along,
        # so a screen reader hears news although the focus stayed on the same row.
        self.assertEqual({(item.path, item.name) for item in focused},
                         {(camera.path, "Camera, Anna")})
        self.assertNotEqual(camera.path, book.path)
        self.assertEqual(table.getAccessibleAt(1, 0).path, camera.path)
        self.assertEqual((table.getAccessibleAt(2, 0).path, drill.name),
                         (drill.path, "Drill, Anna"))
        # An entry added above keeps the others' items too.
        self.press("New")
        wait_for(self.editor_open, "the editor")
        self.field("Object").queryEditableText().setTextContents("Bench")
        self.press("OK")
        wait_for(lambda: table.nRows == 4, "the new entry")
        self.assertEqual([table.getAccessibleAt(row, 0).path for row in (2, 3)],
                         [camera.path, drill.path])
        self.assertEqual(camera.name, "Camera, Anna")

    def test_fields_behind_the_about_window_are_not_sensitive_and_refuse_text(self):
        self.start_program()
        self.press("New")
        wait_for(self.editor_open, "the editor")
        self.field("Object").queryEditableText().setTextContents("Axe")
        self.assertTrue(self.sensitive(self.field("Object")))
        self.press("About")
        self.about_dialog()
        for name in ("Object", "Name"):
            self.assertFalse(self.sensitive(self.field(name)), name)
        self.field("Object").queryEditableText().setTextContents("Drill")
        self.field("Name").queryEditableText().setTextContents("Eve")
        self.assertEqual(self.object_text(), "Axe")
        self.assertEqual(self.field("Name").queryText().getText(0, -1), "")

    def test_windows_and_panels_tell_the_keys_of_their_buttons(self):
        self.start_program()
        main = self.app[0]
        self.assertEqual(main.description, "About Alt+I, Exit Alt+X, New Alt+N, "
                         "Delete Alt+D, Edit Alt+E")
        self.assertEqual(self.find(pyatspi.ROLE_PANEL, "Commands").description,
                         "New Alt+N, Delete Alt+D, Edit Alt+E")
        self.press("New")
        wait_for(self.editor_open, "the editor")
        self.assertEqual(main.description, "About Alt+I, Exit Alt+X, OK Alt+O, Back Alt+B")
        self.assertEqual(self.find(pyatspi.ROLE_PANEL, "Editor").description,
                         "OK Alt+O, Back Alt+B")
        self.press("About")
        # Its notice is read once, as static text; the description tells the keys.
        self.assertEqual(self.about_dialog().description,
                         "OK Alt+O, tolvar.example.org Alt+T, brenmoor.example.org Alt+B")

    def test_every_event_comes_from_an_object_in_the_tree(self):
        self.start_program(data=b"".join(entry(name, "Anna") for name in
                                         ["Axe", "Book", "Camera", "Drill", "Easel", "Fan",
                                          "Globe", "Hose"]))
        sources = []

        def listener(event):
            sources.append(event.source)
        pyatspi.Registry.registerEventListener(listener, "object", "window")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listener, "object", "window")
        self.x.key("End")  # the list scrolls
        self.edit_and_back()  # the editor's panel shows and hides
        self.press("About")
        about = self.about_dialog()
        self.press("OK", about)
        wait_for(lambda: not self.showing(about), "the about window to close")
        self.dispatched(lambda: True)
        self.assertTrue(sources)

        def in_tree(accessible):
            parent = accessible.parent
            if parent is None or accessible.getRole() == pyatspi.ROLE_APPLICATION:
                return accessible.getRole() == pyatspi.ROLE_APPLICATION
            index = accessible.getIndexInParent()
            return index >= 0 and parent[index] == accessible and in_tree(parent)
        outside = {(source.getRoleName(), source.name) for source in sources
                   if not in_tree(source)}
        self.assertEqual(outside, set())


class WhatIsHeard(ScreenReaderClient):
    """What a screen reader speaks besides an entry's name: its selected state and what the last
    change did (the entry's description), the focus entry while the window itself holds the
    keyboard, the fields' limits and keys, and the names of the error box's parts."""

    FIVE = entry("Axe", "Anna") + entry("Book", "Anna") + entry("Camera", "Anna") + \
        entry("Drill", "Anna") + entry("Easel", "Eve")

    def focus_item(self, table):
        for position in range(table.nRows):
            item = table.getAccessibleAt(position, 0)
            if item.getState().contains(pyatspi.STATE_FOCUSED):
                return item
        return None

    def heard_focus_description(self, table, expected, what):
        """Waits until the focus entry is `expected` (its name) with that description."""
        def heard():
            item = self.dispatched(lambda: self.focus_item(table))
            return item and (item.name, item.description) == expected
        try:
            wait_for(heard, what)
        except AssertionError:
            item = self.focus_item(table)
            self.fail(f"{what}: {item and (item.name, item.description)}")

    def listen_descriptions(self):
        told = []

        def listener(event):
            try:
                told.append((event.source.name, event.any_data))
            except Exception as error:  # noqa: BLE001 -- a listener's errors are swallowed
                told.append(("error", repr(error)))
        pyatspi.Registry.registerEventListener(
            listener, "object:property-change:accessible-description")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listener,
                        "object:property-change:accessible-description")
        return told

    def test_type_to_search_tells_the_found_entry_selected_and_the_others_dropped(self):
        self.start_program(data=self.FIVE)
        table = self.entries().queryTable()
        for position in (1, 2):  # Book and Camera, Camera the focus entry
            self.assertTrue(table.addRowSelection(position))
        self.assertEqual([table.getAccessibleAt(p, 0).description for p in range(3)],
                         ["not selected", "selected", "selected"])
        self.x.key("e")  # Easel becomes the focus entry, the only one selected
        self.heard_focus_description(table, ("Easel, Eve", "selected, 2 others deselected"),
                                     "type-to-search")
        self.x.key("Up")  # a move tells no more than the entry
        self.heard_focus_description(table, ("Drill, Anna", "not selected"), "a move")
        # Found where the focus already is: the note comes as a change of its description.
        self.x.key("space")  # Drill, the focus entry, selected beside Easel
        wait_for(lambda: table.nSelectedRows == 2, "Drill to be selected")
        told = self.listen_descriptions()
        time.sleep(0.6)  # past the search's pause: the space began a search of its own
        self.x.type("d")
        wait_for(lambda: self.dispatched(lambda: told), "the note about Drill")
        self.assertEqual(told, [("Drill, Anna", "selected, 1 other deselected")])

    def test_a_delete_and_its_undo_tell_how_many_entries(self):
        self.start_program(data=self.FIVE)
        table = self.entries().queryTable()
        for position in (4, 3, 0):  # Easel, Drill, then Axe, the focus entry
            self.assertTrue(table.addRowSelection(position))
        self.press("Delete")
        self.heard_focus_description(table, ("Book, Anna", "not selected, 3 entries deleted"),
                                     "the delete")
        self.x.key("ctrl+z")  # the three come back, selected, and Axe has the focus again
        self.heard_focus_description(table, ("Axe, Anna", "selected, 3 entries added"),
                                     "the undo")

    def test_after_ok_the_entry_added_or_replaced_is_the_focus_entry_and_is_heard(self):
        program = self.start_program(data=entry("Axe", "Anna") + entry("Drill", "Anna"))
        main = self.app[0]
        table = self.entries().queryTable()
        focused = []

        def listener(event):
            if event.detail1:
                focused.append(event.source.name)
        pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listener,
                        "object:state-changed:focused")
        # An edit begun from the list: the list takes the keyboard back, on the changed entry.
        self.press("Edit")  # Axe
        wait_for(self.editor_open, "the editor")
        self.field("Object").queryEditableText().setTextContents("Zither")
        self.press("OK")
        wait_for(lambda: self.dispatched(lambda: "Zither, Anna" in focused),
                 "the changed entry to be focused")
        self.assertEqual(self.edit_and_back(), "Zither")
        # An add: the field had the keyboard, and the window keeps it; its description begins
        # with the new entry, which is the focus entry now.
        self.press("New")
        wait_for(self.editor_open, "the editor")
        self.field("Object").queryEditableText().setTextContents("Bench")
        self.field("Name").queryEditableText().setTextContents("Bo")
        self.press("OK")
        wait_for(lambda: not self.editor_open(), "the editor to close")
        self.assertIsNone(self.focus_item(table))
        self.assertEqual(main.description, "Bench, Bo, not selected, 1 entry added. About Alt+I, "
                         "Exit Alt+X, New Alt+N, Delete Alt+D, Edit Alt+E")
        self.assertEqual(self.edit_and_back(), "Bench")
        self.press("Exit")
        self.assertEqual(program.wait_exit(), 0)

    def test_fields_tell_their_limits_and_keys_and_a_refused_character(self):
        self.start_program()
        self.press("New")
        wait_for(self.editor_open, "the editor")
        self.assertEqual([self.field(name).description for name in ("Object", "Name")],
                         ["At most 35 characters. OK Alt+O, Back Alt+B",
                          "At most 15 characters. OK Alt+O, Back Alt+B"])
        told = self.listen_descriptions()
        self.x.key("Return")  # on to the name field
        self.x.type("abcdefghijklmno")
        self.assertEqual(told, [])
        self.x.type("p")
        wait_for(lambda: self.dispatched(lambda: told), "the refused character to be told")
        self.assertEqual(told, [("Name", "Full: at most 15 characters")])
        self.assertEqual(self.field("Name").queryText().getText(0, -1), "abcdefghijklmno")

    def test_the_error_box_names_its_icon_and_its_buttons(self):
        self.start_program(data=b"")
        self.press("Edit")  # on an empty list: the index error
        box = wait_for(lambda: pyatspi.findDescendant(
            self.app, lambda a: a.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
            and self.showing(a) and a.name == "Lendlist"), "the error box")
        named = {(a.getRoleName(), a.name) for a in pyatspi.findAllDescendants(box, lambda a: True)}
        self.assertIn(("image", "Error"), named)
        self.assertIn(("push button", "OK"), named)
        self.assertTrue(any(name == "Buttons" for _, name in named), named)


def set_accessibility_status(name, value):
    """Sets org.a11y.Status's property (IsEnabled, ScreenReaderEnabled) on the session bus, as a
    screen reader or the desktop's settings do when it is switched on or off."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", value))),
                  None, Gio.DBusCallFlags.NONE, -1, None)


class ScreenReaderSwitchedOnLater(ScreenReaderClient):
    """A program started while no assistive technology listened."""

    STATUS = ("IsEnabled", "ScreenReaderEnabled")

    def switch_off(self):
        for name in self.STATUS:
            set_accessibility_status(name, False)

    def test_the_program_joins_once_the_status_turns_on_and_is_read(self):
        self.addCleanup(self.switch_off)
        for name in self.STATUS:
            with self.subTest(name):
                self.switch_off()
                program = self.start_program(always_on=False)
                set_accessibility_status(name, True)
                self.app = wait_for(lambda: self._application(program.process.pid),
                                    "the program on the accessibility bus")
                self.assertEqual(self.entries().queryTable().nRows, 1)
                program.stop()


class ScreenReaderUnderOpenbox(ScreenReaderClient):
    """Under a window manager, which frames each window as it maps it."""

    window_manager = True

    def test_the_about_window_is_where_it_shows_from_its_first_opening(self):
        program = self.start_program()
        for _ in range(2):
            self.press("About")
            about = self.about_dialog()
            shown = wait_for(lambda: [w for w in program.windows()
                                      if w.size() == ABOUT_WINDOW_SIZE], "the about window")[0]
            extents = about.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            ok = self.button("OK", about).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.assertEqual((extents.x, extents.y), shown.position())
            self.assertEqual((ok.x, ok.y), shown.at(*ABOUT_OK_BUTTON[:2]))
            self.press("OK", about)
            wait_for(lambda: not shown.is_viewable(), "the about window to close")


class ScreenReaderAtScale2(ScreenReaderClient):
    """At a device pixel ratio of 2 the window system's pixels are twice Qt's: places and points
    are in the screen's own pixels."""

    screen_size = (1600, 1000)
    scale = 2

    def test_the_error_box_and_its_parts_are_where_they_show(self):
        program = self.start_program(data=b"")
        self.press("Edit")  # on an empty list: the index error
        shown = program.wait_for_window(lambda w: w.size() != scaled(MAIN_WINDOW_SIZE, 2),
                                        "the error box")
        box = wait_for(lambda: pyatspi.findDescendant(
            self.app, lambda a: a.getRole() == pyatspi.ROLE_ALERT and self.showing(a)),
            "the error box")
        extents = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((extents.x, extents.y, extents.width, extents.height),
                         (*shown.position(), *shown.size()))
        ok = self.button("OK", box).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertTrue(extents.x < ok.x and ok.x + ok.width <= extents.x + extents.width
                        and extents.y < ok.y and ok.y + ok.height <= extents.y + extents.height,
                        (ok.x, ok.y, ok.width, ok.height))
        found = box.queryComponent().getAccessibleAtPoint(ok.x + ok.width // 2,
                                                          ok.y + ok.height // 2,
                                                          pyatspi.DESKTOP_COORDS)
        self.assertEqual((found.getRole(), found.name), (pyatspi.ROLE_PUSH_BUTTON, "OK"))
        self.press("OK", box)
        wait_for(lambda: not shown.is_viewable(), "the error box to close")

    def test_places_and_points_are_in_screen_pixels(self):
        self.start_program(data=entry("Axe", "Anna") + entry("Book", "Anna"))
        window = self.window
        main = self.app[0].queryComponent()
        extents = main.getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((extents.x, extents.y, extents.width, extents.height),
                         (*window.position(), *scaled(MAIN_WINDOW_SIZE, 2)))
        book = self.entries().queryTable().getAccessibleAt(1, 0)
        point = window.at(*scaled(row(1), 2))
        found = main.getAccessibleAtPoint(*point, pyatspi.DESKTOP_COORDS)
        self.assertEqual((found.getRole(), found.name), (pyatspi.ROLE_LIST_ITEM, "Book, Anna"))
        self.assertTrue(book.queryComponent().contains(*point, pyatspi.DESKTOP_COORDS))
        found = main.getAccessibleAtPoint(*window.at(*scaled(centre(NEW_BUTTON), 2)),
                                          pyatspi.DESKTOP_COORDS)
        self.assertEqual((found.getRole(), found.name), (pyatspi.ROLE_PUSH_BUTTON, "New"))
        # A field and its characters.
        self.press("New")
        wait_for(self.editor_open, "the editor")
        field = self.field("Object")
        field.queryEditableText().setTextContents("Axe")
        extents = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((extents.x, extents.y, extents.width, extents.height),
                         (*window.at(*scaled(OBJECT_FIELD[:2], 2)), *scaled(OBJECT_FIELD[2:], 2)))
        boxes = [field.queryText().getCharacterExtents(i, pyatspi.DESKTOP_COORDS)
                 for i in range(3)]
        for box in boxes:
            self.assertTrue(extents.x <= box[0] and box[0] + box[2] <= extents.x + extents.width
                            and extents.y <= box[1] and box[1] + box[3] <= extents.y
                            + extents.height, box)
        self.assertEqual([b[0] - a[0] for a, b in zip(boxes, boxes[1:])], [boxes[0][2]] * 2)


if __name__ == "__main__":
    unittest.main()
