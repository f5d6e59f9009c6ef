"""Where the windows' controls are and which colours the skin paints, for the tests that point
at them and look at them.

Rectangles are (left, top, width, height) and points (x, y), in pixels from the window's
top-left corner, as the windows' designer forms place the controls (a control inside a panel
counted from the window, not from the panel).
"""

# --- colours -------------------------------------------------------------------------------

BLACK = (0, 0, 0)  # the empty screen (Xvfb's black root) and the list's background
SKIN_RED = (222, 0, 33)  # a lit button's face and a selected row's fill
LIME = (0, 255, 0)  # the colour key: where the skin shows it, the window is cut away

# --- the main window -----------------------------------------------------------------------

MAIN_WINDOW_SIZE = (673, 214)
EMBLEM = (60, 107)  # a point of the background that every version of the skin paints
TITLE = (300, 20)  # a point of the background on the title, away from every button

INFO_BUTTON = (596, 15, 27, 27)
EXIT_BUTTON = (629, 15, 27, 27)
NEW_BUTTON = (212, 175, 77, 27)
DEL_BUTTON = (295, 175, 77, 27)
EDIT_BUTTON = (377, 175, 77, 27)

LIST_VIEW = (216, 56, 433, 105)
ROW_HEIGHT = 16

# The editor's panel covers the list and the buttons while it is open.
OBJECT_FIELD = (216, 60, 276, 20)
NAME_FIELD = (512, 60, 137, 20)
OK_BUTTON = NEW_BUTTON  # exactly over new
BACK_BUTTON = DEL_BUTTON  # exactly over del

# --- the about window ----------------------------------------------------------------------

ABOUT_WINDOW_SIZE = (371, 185)
ABOUT_OK_BUTTON = (147, 144, 77, 27)
FIRST_LINK = (104, 81, 164, 27)
SECOND_LINK = (87, 107, 196, 27)  # its top row is also the first link's bottom row


# --- points derived from them --------------------------------------------------------------

def centre(rect):
    left, top, width, height = rect
    return left + width // 2, top + height // 2


def row(position):
    """A point on the list view's row at that position (0: the top row in sight), 60 pixels
    into the row."""
    return LIST_VIEW[0] + 60, LIST_VIEW[1] + ROW_HEIGHT * position + ROW_HEIGHT // 2


def scaled(numbers, ratio):
    """A size, point or rectangle in device pixels at that device pixel ratio."""
    return tuple(number * ratio for number in numbers)
