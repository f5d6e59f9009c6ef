#pragma once

// Where everything lies on the pictures, in pixels of the 1x set. The windows place their
// controls at exactly these spots, so a face drawn one pixel off would no longer line up
// with the hot spot above it.

#include <QPointF>
#include <QRect>
#include <QSize>

namespace lendlist::skin::layout {

// The main window's background picture.
inline constexpr QSize kMainSize(673, 214);

// The small panel with the round info and exit faces.
inline constexpr QPoint kWindowButtons(596, 15);
inline constexpr QSize kWindowButtonsSize(60, 27);
inline constexpr QSize kRoundFace(27, 27);
inline constexpr int kInfoX = 0;
inline constexpr int kExitX = 33;

// The command panel with the NEW, DEL and EDIT pills; its picture is one column wider than
// the panel that shows it.
inline constexpr QPoint kCommandPanel(212, 175);
inline constexpr QSize kCommandPanelPicture(242, 27);
inline constexpr QSize kPill(77, 27);
inline constexpr int kNewX = 0;
inline constexpr int kDelX = 83;
inline constexpr int kEditX = 165;

// The black field the list is drawn on: this is the list's own rectangle, and every pixel
// of it is black.
inline constexpr QRect kListInside(216, 56, 433, 105);
inline constexpr int kListBevel = 3;

// The left end of the plate: two half ellipses around the same centre, the upper one taller
// than the lower one, cut a little into the left edge so the plate meets it over a run of
// rows. The emblem's ring lies just inside, and four round settings on it stick out into the
// corners. The corners outside this outline carry the colour key; these numbers make them
// 4214 pixels, 106 wide in the top row, 107 in the bottom one, reaching down the left edge to
// rows 98 and 121.
inline constexpr QPointF kOutlineCentre(110.6, 110.0);
inline constexpr double kOutlineRadiusX = 110.7;
inline constexpr double kOutlineRadiusUp = 109.6;
inline constexpr double kOutlineRadiusDown = 103.55;
inline constexpr QPointF kEmblemCentre(103.6, 108.0);
inline constexpr double kEmblemRadius = 104.0;
inline constexpr double kSettingRadius = 11.85;
inline constexpr double kSettingAngles[] = {120.0, 150.0, 210.0, 240.0}; // degrees, y down

// The editor panel, shown over the list and the command panel.
inline constexpr QPoint kEditorPlace(211, 51);
inline constexpr QSize kEditorSize(443, 153);
inline constexpr QRect kObjectInside(5, 5, 276, 24);
inline constexpr QRect kNameInside(301, 5, 137, 24);
inline constexpr int kFieldRim = 3;
inline constexpr QPoint kOkFace(1, 124);
inline constexpr QPoint kBackFace(84, 124);
inline constexpr QSize kOkLit(77, 28);

// The about window, and where it opens over the main window where the screen has room.
inline constexpr QSize kAboutSize(371, 186);
inline constexpr QPoint kAboutOffset(200, 18);
inline constexpr int kAboutFrameInset = 5;
inline constexpr QPoint kAboutOkFace(147, 144);
inline constexpr QRect kFirstAddressButton(104, 81, 164, 27);
inline constexpr QRect kSecondAddressButton(87, 107, 196, 27);
// Rows each line of lettering fills, top and bottom included.
inline constexpr int kTitleRows[2] = {19, 35};
inline constexpr int kNoticeRows[2] = {51, 68};
inline constexpr int kFirstAddressRows[2] = {86, 100};
inline constexpr int kSecondAddressRows[2] = {112, 128};

} // namespace lendlist::skin::layout
