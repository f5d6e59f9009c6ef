/*
 * Renders every skin picture from the scenes and composes them into a preview sheet. drawSkin
 * draws each scene at rest, reduces it to an indexed picture and cuts panel pieces from that. For
 * each button it redraws the scene with that button lit and passes the button's rectangle to
 * relight along with the resting crop and the reduced background. contactSheet reads the set back
 * by path and layers the pictures as the windows show them. Each path it reads must be one
 * drawSkin stored, or std::map::at throws.
 */
#include "skin_set.h"

#include "emblem.h"
#include "scenes.h"
#include "skin/layout.h"

#include <QBitmap>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace lendlist::skin {

namespace {

using namespace layout;

// Position and size are rounded separately. kCommandPanel (212, 175) with 242 by 27 at 1.5 gives
// (318, 263, 363, 41), since lround rounds 262.5 and 40.5 away from zero.
QRect devicePixels(QPoint at, QSize size, double scale)
{
    return QRect(int(std::lround(at.x() * scale)), int(std::lround(at.y() * scale)),
                 int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
}

// The lit look of one button: the resting picture with the lit scene's face laid in.
IndexedPicture litFace(const IndexedPicture& background, const QImage& resting, const QImage& lit,
                       const QRect& area)
{
    // All three pieces are cut to the same device rectangle, so relight sees the reduced, resting
    // and lit pixels of one spot together.
    return relight(cut(background, area), resting.copy(area), lit.copy(area));
}

} // namespace

SkinSet drawSkin(double scale)
{
    SkinSet set;

    QImage main = mainScene(scale);
    // One flag per device pixel, in row-major order, so pixel (x, y) is at y × width + x; it must
    // match the scene's size at this scale. Flagged pixels become pure lime, the colour
    // contactSheet masks on.
    const std::vector<bool> corners = cornerPixels(scale);
    for (int y = 0; y < main.height(); ++y)
        for (int x = 0; x < main.width(); ++x)
            if (corners[std::size_t(y) * main.width() + x])
                main.setPixel(x, y, qRgb(0, 255, 0));
    const IndexedPicture mainPicture = reduce(main, corners);
    set.gifs["main/background.gif"] = mainPicture;
    set.gifs["main/window-buttons.gif"] =
        cut(mainPicture, devicePixels(kWindowButtons, kWindowButtonsSize, scale));
    set.gifs["main/command-panel.gif"] =
        cut(mainPicture, devicePixels(kCommandPanel, kCommandPanelPicture, scale));
    // Files, buttons and logical rectangles of the main window's lit faces, using the offsets
    // mainScene draws them at.
    const struct {
        const char* name;
        MainButton button;
        QPoint at;
        QSize size;
    } mainButtons[] = {
        {"main/info-lit.gif", MainButton::Info, kWindowButtons + QPoint(kInfoX, 0), kRoundFace},
        {"main/exit-lit.gif", MainButton::Exit, kWindowButtons + QPoint(kExitX, 0), kRoundFace},
        {"main/new-lit.gif", MainButton::New, kCommandPanel + QPoint(kNewX, 0), kPill},
        {"main/delete-lit.gif", MainButton::Del, kCommandPanel + QPoint(kDelX, 0), kPill},
        {"main/edit-lit.gif", MainButton::Edit, kCommandPanel + QPoint(kEditX, 0), kPill},
    };
    // Each entry redraws a whole main scene with one button lit and keeps only that button's
    // rectangle.
    for (const auto& b : mainButtons)
        set.gifs[b.name] = litFace(mainPicture, main, mainScene(scale, b.button),
                                   devicePixels(b.at, b.size, scale));

    const QImage editor = editorScene(scale);
    const IndexedPicture editorPicture = reduce(editor);
    set.gifs["main/editor-panel.gif"] = editorPicture;
    // OK's lit face is cut at kOkLit, one row taller than the pill used for BACK.
    set.gifs["main/ok-lit.gif"] =
        litFace(editorPicture, editor, editorScene(scale, EditorButton::Ok),
                devicePixels(kOkFace, kOkLit, scale));
    set.gifs["main/back-lit.gif"] =
        litFace(editorPicture, editor, editorScene(scale, EditorButton::Back),
                devicePixels(kBackFace, kPill, scale));

    const QImage about = aboutScene(scale);
    const IndexedPicture aboutPicture = reduce(about);
    set.gifs["about/background.gif"] = aboutPicture;
    set.gifs["about/ok-lit.gif"] = litFace(aboutPicture, about, aboutScene(scale, AboutButton::Ok),
                                           devicePixels(kAboutOkFace, kPill, scale));
    set.gifs["about/first-address-lit.gif"] =
        litFace(aboutPicture, about, aboutScene(scale, AboutButton::FirstAddress),
                devicePixels(kFirstAddressButton.topLeft(), kFirstAddressButton.size(), scale));
    set.gifs["about/second-address-lit.gif"] =
        litFace(aboutPicture, about, aboutScene(scale, AboutButton::SecondAddress),
                devicePixels(kSecondAddressButton.topLeft(), kSecondAddressButton.size(), scale));

    // Names carry the nominal size but pixels are scaled, so emblem-16.png is 24 pixels wide at
    // 1.5.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        set.pngs[QStringLiteral("icon/emblem-%1.png").arg(size)] =
            iconPicture(int(std::lround(size * scale)));
    return set;
}

namespace {

// Draws a picture the way a picture control shows it: at its own size, cut to the control.
void show(QPainter& painter, const IndexedPicture& picture, QPoint at, QSize control = QSize())
{
    // With a valid control size only the top-left part of that size is drawn, limited to the
    // picture; otherwise the whole picture is drawn.
    const QImage image = picture.toImage();
    const QRect source =
        control.isValid() ? QRect(QPoint(0, 0), control).intersected(image.rect()) : image.rect();
    painter.drawImage(at, image, source);
}

} // namespace

QImage contactSheet(const SkinSet& skin, double scale)
{
    const auto& g = skin.gifs;
    // Each coordinate is rounded on its own, like the cut rectangles in drawSkin.
    auto px = [scale](int v) { return int(std::lround(v * scale)); };
    auto pt = [&](QPoint p) { return QPoint(px(p.x()), px(p.y())); };
    auto sz = [&](QSize s) { return QSize(px(s.width()), px(s.height())); };

    // The left column holds four main-window shots; the right holds two about shots and then the
    // icons. At 1x the sheet is 24 × 3 + 673 + 371 = 1116 wide and 24 + 4 × (22 + 214 + 24) = 1064
    // tall. The about window is shown one row short of its picture.
    const int margin = px(24);
    const int caption = px(22);
    const QSize mainSize = sz(kMainSize);
    const QSize aboutSize = sz(QSize(kAboutSize.width(), kAboutSize.height() - 1));
    const int width = margin * 3 + mainSize.width() + aboutSize.width();
    const int height = margin + 4 * (caption + mainSize.height() + margin);
    QImage sheet(width, height, QImage::Format_RGB32);
    QPainter painter(&sheet);
    QLinearGradient desktop(0, 0, width, height);
    desktop.setColorAt(0, QColor(70, 96, 128));
    desktop.setColorAt(1, QColor(150, 166, 180));
    painter.fillRect(sheet.rect(), desktop);
    QFont font(QFontDatabase::applicationFontFamilies(
                   QFontDatabase::addApplicationFont(
                       QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")))
                   .value(0));
    font.setPixelSize(px(13));
    painter.setFont(font);
    painter.setPen(Qt::white);

    // The main window as the screen shows it: its lime pixels are cut away.
    auto mainWindow = [&](QPoint at, const std::function<void(QPainter&)>& extra) {
        // Each shot is composed in its own image first: background, window buttons, the command
        // panel cut to 241 wide, then the extras. The mask comes from the finished image, so every
        // layer is cut by the same lime key. The clip is saved and restored around the draw.
        QImage window(mainSize, QImage::Format_RGB32);
        QPainter w(&window);
        show(w, g.at("main/background.gif"), QPoint(0, 0));
        show(w, g.at("main/window-buttons.gif"), pt(kWindowButtons));
        show(w, g.at("main/command-panel.gif"), pt(kCommandPanel), sz(QSize(241, 27)));
        extra(w);
        // Ends the inner painter before the pixels are read for the mask.
        w.end();
        const QBitmap cutOut = QBitmap::fromImage(window.createMaskFromColor(qRgb(0, 255, 0)));
        painter.save();
        painter.setClipRegion(QRegion(cutOut).translated(at));
        painter.drawImage(at, window);
        painter.restore();
    };

    int y = margin;
    const int x = margin;
    // The lit faces are cut to their controls; EDIT's control is 76 wide, one column less than the
    // pill.
    const struct {
        const char* title;
        std::function<void(QPainter&)> extra;
    } mains[] = {
        {"Main window at rest", [](QPainter&) {}},
        {"Every button lit",
         [&](QPainter& w) {
             show(w, g.at("main/info-lit.gif"), pt(kWindowButtons + QPoint(kInfoX, 0)),
                  sz(kRoundFace));
             show(w, g.at("main/exit-lit.gif"), pt(kWindowButtons + QPoint(kExitX, 0)),
                  sz(kRoundFace));
             show(w, g.at("main/new-lit.gif"), pt(kCommandPanel + QPoint(kNewX, 0)), sz(kPill));
             show(w, g.at("main/delete-lit.gif"), pt(kCommandPanel + QPoint(kDelX, 0)), sz(kPill));
             show(w, g.at("main/edit-lit.gif"), pt(kCommandPanel + QPoint(kEditX, 0)),
                  sz(QSize(76, 27)));
         }},
        {"Editor panel shown",
         [&](QPainter& w) { show(w, g.at("main/editor-panel.gif"), pt(kEditorPlace)); }},
        {"Editor panel, OK and BACK lit",
         [&](QPainter& w) {
             show(w, g.at("main/editor-panel.gif"), pt(kEditorPlace));
             show(w, g.at("main/ok-lit.gif"), pt(kEditorPlace + kOkFace), sz(kPill));
             show(w, g.at("main/back-lit.gif"), pt(kEditorPlace + kBackFace), sz(kPill));
         }},
    };
    for (const auto& m : mains) {
        // drawText takes a baseline, placed 7 logical pixels above the shot inside its caption
        // band.
        painter.drawText(x, y + caption - px(7), QString::fromLatin1(m.title));
        mainWindow(QPoint(x, y + caption), m.extra);
        y += caption + mainSize.height() + margin;
    }

    const int ax = margin * 2 + mainSize.width();
    int ay = margin;
    for (const bool lit : {false, true}) {
        painter.drawText(ax, ay + caption - px(7),
                         lit ? QStringLiteral("About window, every button lit")
                             : QStringLiteral("About window"));
        const QPoint at(ax, ay + caption);
        painter.save();
        painter.setClipRect(QRect(at, aboutSize));
        show(painter, g.at("about/background.gif"), at);
        if (lit) {
            show(painter, g.at("about/ok-lit.gif"), at + pt(kAboutOkFace));
            show(painter, g.at("about/first-address-lit.gif"),
                 at + pt(kFirstAddressButton.topLeft()));
            show(painter, g.at("about/second-address-lit.gif"),
                 at + pt(kSecondAddressButton.topLeft()));
        }
        painter.restore();
        ay += caption + aboutSize.height() + margin;
    }

    painter.drawText(ax, ay + caption - px(7), QStringLiteral("Program icon"));
    int ix = ax;
    // The 256 icon has a row to itself; after it ix returns left and ay drops by its height plus
    // 8, so the other five share the next row.
    for (const int size : {256, 128, 64, 48, 32, 16}) {
        const QImage& icon = skin.pngs.at(QStringLiteral("icon/emblem-%1.png").arg(size));
        painter.drawImage(ix, ay + caption, icon);
        ix += icon.width() + px(8);
        if (size == 256) {
            ix = ax;
            ay += icon.height() + px(8);
        }
    }
    return sheet;
}

} // namespace lendlist::skin
