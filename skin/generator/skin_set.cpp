#include "skin_set.h"

#include "emblem.h"
#include "layout.h"
#include "scenes.h"

#include <QBitmap>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace skin {

namespace {

using namespace layout;

QRect devicePixels(QPoint at, QSize size, double scale) {
    return QRect(int(std::lround(at.x() * scale)), int(std::lround(at.y() * scale)),
                 int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
}

// The lit look of one button: the resting picture with the lit scene's face laid in.
IndexedPicture litFace(const IndexedPicture& background, const QImage& resting, const QImage& lit,
                       const QRect& area) {
    return relight(cut(background, area), resting.copy(area), lit.copy(area));
}

} // namespace

SkinSet drawSkin(double scale) {
    SkinSet set;

    QImage main = mainScene(scale);
    const std::vector<bool> corners = cornerPixels(scale);
    for (int y = 0; y < main.height(); ++y)
        for (int x = 0; x < main.width(); ++x)
            if (corners[std::size_t(y) * main.width() + x])
                main.setPixel(x, y, qRgb(0, 255, 0));
    const IndexedPicture mainPicture = reduce(main, corners);
    set.gifs["main/Image1.gif"] = mainPicture;
    set.gifs["main/Image2.gif"] = cut(mainPicture, devicePixels(kPanel1, kPanel1Size, scale));
    set.gifs["main/Image3.gif"] = cut(mainPicture, devicePixels(kPanel2, kPanel2Picture, scale));
    const struct {
        const char* name;
        MainButton button;
        QPoint at;
        QSize size;
    } mainButtons[] = {
        {"main/Image5.gif", MainButton::Info, kPanel1 + QPoint(kInfoX, 0), kRoundFace},
        {"main/Image4.gif", MainButton::Exit, kPanel1 + QPoint(kExitX, 0), kRoundFace},
        {"main/Image6.gif", MainButton::New, kPanel2 + QPoint(kNewX, 0), kPill},
        {"main/Image7.gif", MainButton::Del, kPanel2 + QPoint(kDelX, 0), kPill},
        {"main/Image11.gif", MainButton::Edit, kPanel2 + QPoint(kEditX, 0), kPill},
    };
    for (const auto& b : mainButtons)
        set.gifs[b.name] = litFace(mainPicture, main, mainScene(scale, b.button),
                                   devicePixels(b.at, b.size, scale));

    const QImage editor = editorScene(scale);
    const IndexedPicture editorPicture = reduce(editor);
    set.gifs["main/Image8.gif"] = editorPicture;
    set.gifs["main/Image9.gif"] =
        litFace(editorPicture, editor, editorScene(scale, EditorButton::Ok),
                devicePixels(kOkFace, kOkLit, scale));
    set.gifs["main/Image10.gif"] =
        litFace(editorPicture, editor, editorScene(scale, EditorButton::Back),
                devicePixels(kBackFace, kPill, scale));

    const QImage about = aboutScene(scale);
    const IndexedPicture aboutPicture = reduce(about);
    set.gifs["about/Image1.gif"] = aboutPicture;
    set.gifs["about/Image9.gif"] = litFace(aboutPicture, about, aboutScene(scale, AboutButton::Ok),
                                           devicePixels(kAboutOkFace, kPill, scale));
    set.gifs["about/Image2.gif"] =
        litFace(aboutPicture, about, aboutScene(scale, AboutButton::FirstAddress),
                devicePixels(kFirstAddressButton.topLeft(), kFirstAddressButton.size(), scale));
    set.gifs["about/Image3.gif"] =
        litFace(aboutPicture, about, aboutScene(scale, AboutButton::SecondAddress),
                devicePixels(kSecondAddressButton.topLeft(), kSecondAddressButton.size(), scale));

    for (const int size : {16, 32, 48, 64, 128, 256})
        set.pngs[QStringLiteral("icon/emblem-%1.png").arg(size)] =
            iconPicture(int(std::lround(size * scale)));
    return set;
}

namespace {

// Draws a picture the way a picture control shows it: at its own size, cut to the control.
void show(QPainter& painter, const IndexedPicture& picture, QPoint at, QSize control = QSize()) {
    const QImage image = picture.toImage();
    const QRect source =
        control.isValid() ? QRect(QPoint(0, 0), control).intersected(image.rect()) : image.rect();
    painter.drawImage(at, image, source);
}

} // namespace

QImage contactSheet(const SkinSet& skin, double scale) {
    const auto& g = skin.gifs;
    auto px = [scale](int v) { return int(std::lround(v * scale)); };
    auto pt = [&](QPoint p) { return QPoint(px(p.x()), px(p.y())); };
    auto sz = [&](QSize s) { return QSize(px(s.width()), px(s.height())); };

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
        QImage window(mainSize, QImage::Format_RGB32);
        QPainter w(&window);
        show(w, g.at("main/Image1.gif"), QPoint(0, 0));
        show(w, g.at("main/Image2.gif"), pt(kPanel1));
        show(w, g.at("main/Image3.gif"), pt(kPanel2), sz(QSize(241, 27)));
        extra(w);
        w.end();
        const QBitmap cutOut = QBitmap::fromImage(window.createMaskFromColor(qRgb(0, 255, 0)));
        painter.save();
        painter.setClipRegion(QRegion(cutOut).translated(at));
        painter.drawImage(at, window);
        painter.restore();
    };

    int y = margin;
    const int x = margin;
    const struct {
        const char* title;
        std::function<void(QPainter&)> extra;
    } mains[] = {
        {"Main window at rest", [](QPainter&) {}},
        {"Every button lit",
         [&](QPainter& w) {
             show(w, g.at("main/Image5.gif"), pt(kPanel1 + QPoint(kInfoX, 0)), sz(kRoundFace));
             show(w, g.at("main/Image4.gif"), pt(kPanel1 + QPoint(kExitX, 0)), sz(kRoundFace));
             show(w, g.at("main/Image6.gif"), pt(kPanel2 + QPoint(kNewX, 0)), sz(kPill));
             show(w, g.at("main/Image7.gif"), pt(kPanel2 + QPoint(kDelX, 0)), sz(kPill));
             show(w, g.at("main/Image11.gif"), pt(kPanel2 + QPoint(kEditX, 0)), sz(QSize(76, 27)));
         }},
        {"Editor panel shown",
         [&](QPainter& w) { show(w, g.at("main/Image8.gif"), pt(kEditorPlace)); }},
        {"Editor panel, OK and BACK lit",
         [&](QPainter& w) {
             show(w, g.at("main/Image8.gif"), pt(kEditorPlace));
             show(w, g.at("main/Image9.gif"), pt(kEditorPlace + kOkFace), sz(kPill));
             show(w, g.at("main/Image10.gif"), pt(kEditorPlace + kBackFace), sz(kPill));
         }},
    };
    for (const auto& m : mains) {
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
        show(painter, g.at("about/Image1.gif"), at);
        if (lit) {
            show(painter, g.at("about/Image9.gif"), at + pt(kAboutOkFace));
            show(painter, g.at("about/Image2.gif"), at + pt(kFirstAddressButton.topLeft()));
            show(painter, g.at("about/Image3.gif"), at + pt(kSecondAddressButton.topLeft()));
        }
        painter.restore();
        ay += caption + aboutSize.height() + margin;
    }

    painter.drawText(ax, ay + caption - px(7), QStringLiteral("Program icon"));
    int ix = ax;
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

} // namespace skin
