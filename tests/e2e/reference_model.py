"""What lendlist should hold after a sequence of user actions, worked out on its own.

A plain Python restatement of the program's rules: the sorted entry list with its selected flags
and focus entry, the editor with its mode, panel and two fields, and which control has the
keyboard focus. It shares no code with the program.

Order: the list collation is the locale's, which Python cannot reproduce in general. The model
therefore only admits lines whose first three characters are ASCII letters and whose letters
there differ (case aside) from every other line's, unless the lines are identical. The
collation orders such lines by those three letters alone, whatever follows; identical lines
stand in the order they came (a new one after those already there).
"""

OBJECT_WIDTH, NAME_WIDTH = 35, 15
ENCODING = "cp1252"


def entry_line(object_text, name):
    """An entry line as the editor builds it from its fields' bytes."""
    return object_text.ljust(OBJECT_WIDTH, b" ") + b" " + name.ljust(NAME_WIDTH, b" ")


def split_entry_line(line):
    """Object and name bytes, each without its trailing spaces."""
    name = line[OBJECT_WIDTH + 1:OBJECT_WIDTH + 1 + NAME_WIDTH]
    return line[:OBJECT_WIDTH].rstrip(b" "), name.rstrip(b" ")


def order_key(line):
    return line[:3].lower()


def admissible(line, others):
    """Whether the model can place the line among the others (see the module's text)."""
    head = line[:3]
    if len(head) < 3 or not head.isalpha() or not head.isascii():
        return False
    return all(other == line or order_key(other) != order_key(line) for other in others)


def file_bytes(lines):
    return b"".join(line + b"\r\n" for line in lines)


def split_file(data):
    """The lines a data file loads as (CR, LF, CR LF end a line; NUL ends the text)."""
    data = data.split(b"\0", 1)[0]
    lines, at = [], 0
    while at < len(data):
        end = at
        while end < len(data) and data[end] not in b"\r\n":
            end += 1
        lines.append(data[at:end])
        at = end
        if at < len(data) and data[at:at + 1] == b"\r":
            at += 1
        if at < len(data) and data[at:at + 1] == b"\n":
            at += 1
    return lines


class Field:
    """A single-line edit field whose cursor the driver keeps at the end of its text."""

    def __init__(self, width):
        self.width = width
        self.text = b""
        self.all_selected = False

    def set(self, text):
        self.text, self.all_selected = text, False

    def select_all(self):
        self.all_selected = True

    def type(self, character):
        try:
            byte = character.encode(ENCODING)
        except UnicodeEncodeError:
            return  # not a character of the code page: it cannot be typed
        if self.all_selected:
            self.set(byte)
        elif len(self.text) < self.width:
            self.text += byte

    def backspace(self):
        self.set(b"" if self.all_selected else self.text[:-1])


class Model:
    """The program from start-up with the given data file bytes (None: no file)."""

    ROWS = 6  # rows the list view shows whole

    def __init__(self, data=None):
        self.lines = []  # [line, selected]
        self.focus = -1
        for line in split_file(data or b""):
            self.add(line)
        self.focus = 0 if self.lines else -1
        self.panel = False
        self.mode = 0
        self.fields = [Field(OBJECT_WIDTH), Field(NAME_WIDTH)]
        self.keyboard = None  # "list", "edit1", "edit2", "window" (no control) or None (unknown)
        self.list_lends_keyboard = False

    # --- the entry list --------------------------------------------------------------------

    def count(self):
        return len(self.lines)

    def all_lines(self):
        return [line for line, _ in self.lines]

    def selected(self):
        return [flag for _, flag in self.lines]

    def add(self, line):
        assert admissible(line, self.all_lines()), line
        position = sum(1 for other, _ in self.lines if order_key(other) <= order_key(line))
        self.lines.insert(position, [line, False])
        if self.focus < 0:
            self.focus = 0
        elif position <= self.focus:
            self.focus += 1
        return position

    def delete(self, position):
        if not 0 <= position < self.count():
            return
        del self.lines[position]
        if position < self.focus or self.focus >= self.count():
            self.focus -= 1

    def delete_selected(self):
        kept = [entry for entry in self.lines if not entry[1]]
        if len(kept) == self.count():
            return
        # The focus goes to the first line kept at or after its place, else to the last kept.
        heir = next((sum(1 for e in self.lines[:p] if not e[1])
                     for p in range(max(self.focus, 0), self.count())
                     if not self.lines[p][1]), None)
        self.lines = kept
        self.focus = heir if heir is not None else len(kept) - 1

    def toggle(self, position):
        self.lines[position][1] = not self.lines[position][1]
        self.focus = position

    def select_only(self, position):
        for entry in self.lines:
            entry[1] = False
        self.lines[position][1] = True
        self.focus = position

    def find_by_prefix(self, text):
        text = text.lower()
        return next((p for p, (line, _) in enumerate(self.lines) if line.lower().startswith(text)),
                    None)

    # --- the commands ----------------------------------------------------------------------

    def new(self):
        self.mode, self.panel = 0, True
        for field in self.fields:
            field.set(b"")
        self.keyboard = "edit1"

    def edit(self):
        """The edit command; False when it stops at the index error of an empty list. Either way
        the object field has the keyboard focus and its whole text selected."""
        self.mode, self.panel = 1, True
        self.list_lends_keyboard = self.keyboard == "list"
        self.keyboard = "edit1"
        if self.lines:
            object_text, name = split_entry_line(self.lines[self.focus][0])
            self.fields[0].set(object_text)
            self.fields[1].set(name)
        self.fields[0].select_all()
        return bool(self.lines)

    def pending_line(self):
        return entry_line(self.fields[0].text, self.fields[1].text)

    def can_confirm(self):
        """Whether the model can follow the ok command from here (see the module's text)."""
        others = self.all_lines()
        if self.mode == 1 and 0 <= self.focus < self.count():
            del others[self.focus]
        return admissible(self.pending_line(), others)

    def ok(self):
        line = self.pending_line()
        self.fields[0].set(line[:OBJECT_WIDTH])
        self.fields[1].set(line[OBJECT_WIDTH + 1:])
        if self.mode == 1:
            self.delete(self.focus)
        self.focus = self.add(line)  # the entry just added or replaced is the focus entry
        self.hide_panel()

    def back(self):
        self.hide_panel()

    def hide_panel(self):
        self.panel = False
        if self.keyboard in ("edit1", "edit2"):
            # The edit command only borrowed the keyboard from the list: it goes back there.
            self.keyboard = "list" if self.list_lends_keyboard else "window"
        self.list_lends_keyboard = False

    def delete_command(self):
        self.delete_selected()

    # --- the list view ---------------------------------------------------------------------

    def click_row(self, position):
        """A click on the list view's row (the list then has the keyboard focus)."""
        if position < self.count():
            self.toggle(position)
        self.keyboard = "list"

    def list_key(self, key):
        """A navigation key or Space, while the list has the keyboard focus."""
        if not self.lines:
            return
        last = self.count() - 1
        page = self.ROWS - 1
        target = {"Up": self.focus - 1, "Down": self.focus + 1, "Home": 0, "End": last,
                  "Prior": self.focus - page, "Next": self.focus + page}.get(key)
        if key == "space":
            self.toggle(self.focus)
        else:
            self.focus = min(max(target, 0), last)

    def search(self, character):
        """One character typed into the list after a pause: a fresh type-to-search."""
        if character == "\b":
            if self.lines:
                self.focus = 0
            return
        found = self.find_by_prefix(character.encode(ENCODING))
        if found is not None:
            self.select_only(found)

    # --- close and start again -------------------------------------------------------------

    def saved(self):
        return file_bytes(self.all_lines())

    def restarted(self):
        return Model(self.saved())
