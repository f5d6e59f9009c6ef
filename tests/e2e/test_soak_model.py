"""Random user sessions against a reference model: nothing typed in is ever lost or garbled.

Each seed drives the real program with a random sequence of clicks and keys (rows, buttons,
typing of Windows-1252 text with bytes 0x80-0xFF, Enter, Tab, Backspace, type-to-search, double
clicks, the about window, closing and starting again) while reference_model predicts the list.
After every close "Data.bvk" must equal the model's bytes; after every step the selected rows
on the screen must be the model's.

CTest runs seeds 1 and 2 without a window manager and seed 1 under openbox, 60 steps each, as
three tests (one per seed and window manager, see my_share in harness.py); LENDLIST_SOAK_SEEDS
(a count, or seeds separated by commas) and LENDLIST_SOAK_STEPS make a run longer. A seed that
once found a fault goes into REGRESSION_SEEDS.
"""

import os
import random
import time
import unittest

import latin_keys
import reference_model
from harness import EndToEndTest, my_share, wait_for
from layout import (ABOUT_OK_BUTTON, ABOUT_WINDOW_SIZE, BACK_BUTTON, BLACK, DEL_BUTTON,
                    EDIT_BUTTON, EMBLEM, EXIT_BUTTON, INFO_BUTTON, LIST_VIEW, NAME_FIELD,
                    NEW_BUTTON, OBJECT_FIELD, OK_BUTTON, SKIN_RED, centre, row)
from reference_model import Model

REGRESSION_SEEDS = []

NEW, DEL, EDIT = centre(NEW_BUTTON), centre(DEL_BUTTON), centre(EDIT_BUTTON)
OK, BACK = centre(OK_BUTTON), centre(BACK_BUTTON)
INFO, EXIT = centre(INFO_BUTTON), centre(EXIT_BUTTON)
INFO_PROBE = (INFO_BUTTON[0] + 6, INFO_BUTTON[1] + 9)  # grey at rest, red when lit
FIELDS = [centre(OBJECT_FIELD), centre(NAME_FIELD)]
NEUTRAL = EMBLEM  # moving there does nothing

HIGH = "".join(bytes([b]).decode("cp1252") for b in range(0x80, 0x100)
               if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D))
FOREIGN = "ΩłŁ→"  # not in Windows-1252: typing them changes nothing
ASCII = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?()/-+_"
LETTERS = "abcdefghijklmnopqrstuvwxyz"
DOUBLE_CLICK_GAP = 0.7  # longer than any double-click interval
SEARCH_PAUSE = 0.6  # longer than the list's 500 ms type-to-search pause


def seeds(default_count):
    chosen = os.environ.get("LENDLIST_SOAK_SEEDS", str(default_count))
    if "," in chosen or not chosen.isdigit():
        listed = [int(seed) for seed in chosen.split(",") if seed]
    else:
        listed = list(range(1, int(chosen) + 1))
    return my_share(REGRESSION_SEEDS + [seed for seed in listed if seed not in REGRESSION_SEEDS])


def starting_file(rng):
    """A data file of a few lines, some not in the editor's layout, with mixed line ends."""
    model_lines = []
    for _ in range(rng.randrange(0, 6)):
        head = "".join(rng.choice(LETTERS) for _ in range(3))
        if any(reference_model.order_key(line) == head.encode() for line in model_lines):
            continue
        tail = "".join(rng.choice(ASCII + HIGH) for _ in range(rng.randrange(0, 20)))
        text = (rng.choice([str.lower, str.upper, str.title])(head) + tail).encode("cp1252")
        if rng.random() < 0.7:
            name = "".join(rng.choice(ASCII + HIGH) for _ in range(rng.randrange(0, 16)))
            text = reference_model.entry_line(text[:35], name.encode("cp1252"))
        model_lines.append(text.replace(b"\r", b"").replace(b"\n", b""))
    return b"".join(line + rng.choice([b"\r\n", b"\n", b"\r"]) for line in model_lines)


class Session:
    """One seed: the program, the model and the random user between them."""

    def __init__(self, test, seed, steps):
        self.test, self.x = test, test.x
        self.rng = random.Random(seed)
        self.seed, self.steps = seed, steps
        self.log = []
        self.last_click = (None, 0.0)
        self.last_search = None
        self.closes = 0
        self.confirmed = 0

    # --- the program -----------------------------------------------------------------------

    def start(self, data):
        self.program = self.test.start(data=data)
        self.window = self.program.main_window()
        self.model = Model(data)
        self.x.move(self.window.at(*NEUTRAL))
        self.rest_colour = wait_for(lambda: self.window.pixel(*INFO_PROBE), "the info button")

    def fail(self, message):
        steps = "\n  ".join(self.log[-20:])
        self.test.fail(f"seed {self.seed}: {message}\nlast steps:\n  {steps}")

    def click(self, point, repeat=1):
        where, when = self.last_click
        if where and abs(where[0] - point[0]) + abs(where[1] - point[1]) < 12:
            time.sleep(max(0.0, when + DOUBLE_CLICK_GAP - time.monotonic()))
        self.x.click(self.window.at(*point), repeat=repeat)
        self.last_click = (point, time.monotonic())

    def barrier(self):
        """Returns once the program has handled every input sent so far (input is handled in
        order, and the info button lights only once the pointer's move over it is handled)."""
        lit = lambda: self.window.pixel(*INFO_PROBE) != self.rest_colour
        self.x.move(self.window.at(*NEUTRAL))
        wait_for(lambda: not lit(), "the info button to rest")
        self.x.move(self.window.at(*INFO))
        wait_for(lit, "the info button to light up")
        self.x.move(self.window.at(*NEUTRAL))

    def list_typing(self, key):
        """A key that feeds the list's type-to-search, starting a fresh search."""
        if self.last_search is not None and time.monotonic() - self.last_search < 2:
            self.barrier()
            time.sleep(max(0.0, self.last_search + SEARCH_PAUSE - time.monotonic()))
        self.x.key(key)
        self.last_search = time.monotonic()

    def check_rows(self):
        model = self.model
        if model.panel or model.count() > Model.ROWS:
            return
        expected = [SKIN_RED if flag else BLACK for flag in model.selected()]
        expected += [BLACK] * (Model.ROWS - len(expected))
        seen = lambda: [self.window.pixel(LIST_VIEW[0] + 1, row(p)[1]) for p in range(Model.ROWS)]
        try:
            wait_for(lambda: seen() == expected, "the rows", timeout=10)
        except AssertionError:
            self.fail(f"rows {seen()} on the screen, the model has {expected}")

    def close_and_compare(self):
        how = self.rng.choice(["exit", "request"])
        self.log.append(f"close by {how}")
        if how == "exit":
            self.click(EXIT)
        else:
            self.window.request_close()
        code = self.program.wait_exit()
        if code != 0:
            self.fail(f"exit code {code}\n{self.program.console_output()}")
        saved = self.program.data_file()
        if saved != self.model.saved():
            self.fail(f"Data.bvk differs from the model:\n  saved {saved!r}\n"
                      f"  model {self.model.saved()!r}")
        self.closes += 1
        self.program.stop()
        return saved

    # --- the user --------------------------------------------------------------------------

    def run(self):
        self.start(starting_file(self.rng))
        for step in range(self.steps):
            action = self.choose()
            self.log.append(f"{step}: {action.__name__[1:]}")
            action()
            self.check_rows()
        self.close_and_compare()

    def choose(self):
        m = self.model
        options = [(self._info, 0.3), (self._close_and_restart, 0.25)]
        if not m.panel:
            options += [(self._new, 2.5), (self._edit, 1.2), (self._delete, 0.6)]
            if m.count() <= Model.ROWS:
                options += [(self._click_row, 3)]
                if m.count():
                    options += [(self._double_click_row, 1)]
        else:
            options += [(self._click_field, 1), (self._ok, 1.5), (self._back, 0.7)]
        if m.keyboard in ("edit1", "edit2"):
            options += [(self._type, 4), (self._backspace, 1), (self._enter, 1.5), (self._tab, 0.5)]
        if m.keyboard == "list":
            options += [(self._navigate, 2), (self._search, 1.5), (self._space, 1),
                        (self._search_special, 0.5)]
        actions, weights = zip(*options)
        return self.rng.choices(actions, weights)[0]

    def _new(self):
        self.click(NEW)
        self.model.new()

    def _edit(self):
        self._edit_command(lambda: self.click(EDIT))

    def _edit_command(self, gesture):
        gesture()
        if not self.model.edit():
            box = self.program.error_box()
            self.program.confirm_error_box(box)
            self.log.append("  the index error box, confirmed")

    def _delete(self):
        self.click(DEL)
        self.model.delete_command()

    def _click_row(self):
        position = self.rng.randrange(Model.ROWS)
        self.log[-1] += f" {position}"
        self.click(row(position))
        self.model.click_row(position)

    def _double_click_row(self):
        position = self.rng.randrange(self.model.count())
        self.log[-1] += f" {position}"

        def gesture():
            self.click(row(position), repeat=2)
            self.model.click_row(position)
        self._edit_command(gesture)

    def _click_field(self):
        index = self.rng.randrange(2)
        self.log[-1] += f" {index + 1}"
        self.click(FIELDS[index])
        self.x.key("End")
        self.model.keyboard = f"edit{index + 1}"
        self.model.fields[index].all_selected = False

    def _type(self):
        index = 0 if self.model.keyboard == "edit1" else 1
        field = self.model.fields[index]
        length = self.rng.randrange(1, 9)
        text = "".join(self.rng.choice(ASCII + HIGH + FOREIGN) for _ in range(length))
        if index == 0 and (field.all_selected or not field.text) and self.rng.random() < 0.8:
            text = "".join(self.rng.choice(LETTERS + LETTERS.upper()) for _ in range(3)) + text
        text = text.lstrip("-")  # xdotool would read it as an option
        if not text:
            return
        self.log[-1] += f" {text!r}"
        self.x.type(text)
        for character in text:
            field.type(character)

    def _backspace(self):
        self.x.key("BackSpace")
        self.model.fields[0 if self.model.keyboard == "edit1" else 1].backspace()

    def _enter(self):
        if self.model.keyboard == "edit1":
            self.x.key("Return")
            self.model.keyboard = "edit2"
            self.model.fields[1].select_all()
        elif self.model.can_confirm():
            self.x.key("Return")
            self.model.ok()
            self.confirmed += 1
        else:
            self._back()

    def _tab(self):
        self.x.key("Tab")
        following = {"edit1": "edit2", "edit2": "edit1"}[self.model.keyboard]  # never the list
        self.model.keyboard = following
        self.model.fields[int(following[-1]) - 1].select_all()

    def _ok(self):
        if not self.model.can_confirm():
            return self._back()
        self.click(OK)
        self.model.ok()
        self.confirmed += 1

    def _back(self):
        self.log[-1] += " (back)"
        self.click(BACK)
        self.model.back()

    def _navigate(self):
        key = self.rng.choice(["Up", "Down", "Home", "End", "Prior", "Next"])
        self.log[-1] += f" {key}"
        self.x.key(key)
        self.model.list_key(key)

    def _space(self):
        self.list_typing("space")
        self.model.list_key("space")
        self.model.search(" ")

    def _search(self):
        keys = [(c, c) for c in LETTERS + LETTERS.upper()] + [("eacute", "é")]
        key, letter = self.rng.choice(keys)
        self.log[-1] += f" {letter!r}"
        self.list_typing(key)
        self.model.search(letter)

    def _search_special(self):
        keys = [("BackSpace", "\b"), ("Return", "\r"), ("Escape", "\x1b")]
        key, character = self.rng.choice(keys)
        self.log[-1] += f" {key}"
        self.list_typing(key)
        self.model.search(character)

    def _info(self):
        self.click(INFO)
        about = self.program.wait_for_window(lambda w: w.size() == ABOUT_WINDOW_SIZE,
                                             "the about window")
        if self.rng.random() < 0.5:
            self.x.key(self.rng.choice(["Escape", "Return", "Tab"]))  # all do nothing there
        self.x.click(about.at(*centre(ABOUT_OK_BUTTON)))
        wait_for(lambda: not about.is_viewable(), "the about window to close")
        if self.model.keyboard == "window":
            self.model.keyboard = None

    def _close_and_restart(self):
        saved = self.close_and_compare()
        self.start(saved)


class RandomSessions(EndToEndTest):
    seed_count = 2

    def setUp(self):
        super().setUp()
        latin_keys.install(self.x.connection, ASCII + HIGH + FOREIGN + "é")

    def test_every_close_saves_what_the_model_predicts(self):
        steps = int(os.environ.get("LENDLIST_SOAK_STEPS", "60"))
        for seed in seeds(self.seed_count):
            with self.subTest(seed=seed):
                session = Session(self, seed, steps)
                started = time.monotonic()
                session.run()
                print(f"\nseed {seed}: {steps} steps, {session.closes} closes compared byte for "
                      f"byte, {session.confirmed} entries confirmed, {session.model.count()} at "
                      f"the end, no entry lost "
                      f"({time.monotonic() - started:.0f} s)")



class RandomSessionsUnderOpenbox(RandomSessions):
    """Window activation, focus and the error box's frame as a window manager has them."""
    window_manager = True
    seed_count = 1


if __name__ == "__main__":
    unittest.main()
