// Both windows on a screen with two device pixels to a window pixel (the test sets
// QT_SCALE_FACTOR=2): every picture is drawn from its 2x drawing, sharp, at its usual place and
// size in window pixels, and the colour-key outline is still cut in window pixels.

#include "about_window/about_window.h"
#include "application.h"
#include "built_in_font.h"
#include "main_window.h"
#include "widgets/hover_button.h"
#include "widgets/skin_picture.h"
#include "window_controls.h"
#include "working_folder.h"

#include <QBitmap>
#include <QTest>

#include <memory>

using namespace lendlist;

using lendlist::testing::aboutWindowOf;
using lendlist::testing::ui;

namespace {

// Given in window pixels, so at ratio 2 it blanks 866x210 device pixels of a grab, starting at
// device point (432,112).
const QRect kListArea(216, 56, 433, 105); // drawn by the list view, not by a picture

// Both sides of every picture comparison go through RGB32, so a grabbed window, a label's picture
// and a resource file are compared in one format.
QImage rgb(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_RGB32); }

// Reads a resource path such as ":/skin/main/background.gif"; a missing file gives a null image,
// which callers check where it matters.
QImage resource(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

// Compares what a window shows with a picture, device pixel for device pixel, leaving out an
// area given in window pixels; names the first difference.
QString differences(const QImage& shown, const QImage& expected, QPoint at,
                    const QRect& skipped = {})
{
    // Only the count and the first differing pixel are kept, so a failure message stays one line
    // however many pixels differ.
    int differing = 0;
    QString first;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // `at` places the expected picture inside the shown one in device pixels; {} lays it
            // at the origin, {2 * 596, 2 * 15} puts it at device (1192,30).
            const QPoint p = at + QPoint(x, y);
            // Halving turns the device point back into window pixels for the skipped area: device
            // (432,112) becomes window (216,56), the list area's top-left corner. The default
            // empty rectangle contains no point, so nothing is skipped.
            if (skipped.contains(p / 2) || shown.pixel(p) == expected.pixel(x, y))
                continue;
            if (differing++ == 0)
                first = QStringLiteral("%1,%2: %3 instead of %4")
                            .arg(p.x())
                            .arg(p.y())
                            .arg(shown.pixel(p), 8, 16)
                            .arg(expected.pixel(x, y), 8, 16);
        }
    }
    // An empty result means every compared pixel matched; callers test it with isEmpty and print
    // it otherwise.
    if (differing == 0)
        return {};
    return QStringLiteral("%1 pixels differ, first %2").arg(differing).arg(first);
}

} // namespace

// init builds a fresh main window in a new working folder for every test and cleanup destroys
// both, so no test sees another's state.
class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyPictureIsItsTwoXDrawingAtItsPlace();
    void mainWindowAtRestIsTheTwoXSkin();
    void maskIsCutInWindowPixelsFromTheOneXSkin();
    void litButtonShowsItsTwoXFace();
    void aboutWindowIsTheTwoXSkin();
    void picturesFollowTheScreenRatio();

private:
    std::unique_ptr<lendlist::testing::WorkingFolder> mFolder;
    std::unique_ptr<MainWindow> mWindow;
};

void HiDpiTest::initTestCase()
{
    QVERIFY(useBuiltInFont());
    // The ratio comes from QT_SCALE_FACTOR, which main sets before the Application exists; every
    // pixel size below assumes exactly 2.
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void HiDpiTest::init()
{
    QCursor::setPos(0, 0);
    mFolder = std::make_unique<lendlist::testing::WorkingFolder>();
    mWindow = std::make_unique<MainWindow>();
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
}

void HiDpiTest::cleanup()
{
    mWindow.reset(); // and aboutWindowOf(*mWindow) with it
    mFolder.reset();
    QCursor::setPos(0, 0);
}

void HiDpiTest::everyPictureIsItsTwoXDrawingAtItsPlace()
{
    const QList<QWidget*> windows{mWindow.get(), aboutWindowOf(*mWindow)};
    int labels = 0;
    const auto check = [&labels](const QString& file, const QPixmap& picture) {
        QString twoX = file;
        twoX.insert(file.lastIndexOf(u'.'), QStringLiteral("@2x"));
        const QImage sharp = resource(twoX);
        QVERIFY2(!sharp.isNull(), qPrintable(twoX));
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        QCOMPARE(rgb(picture), sharp);
        QCOMPARE(picture.deviceIndependentSize().toSize(), resource(file).size());
        ++labels;
    };
    for (const QWidget* window : windows) {
        // The window() test checks each widget only under the window it is shown in, so none is
        // counted twice if findChildren on one window also reaches the other's widgets.
        for (SkinPicture* label : window->findChildren<SkinPicture*>())
            if (label->window() == window)
                check(label->pictureFile(), label->picture());
        for (HoverButton* button : window->findChildren<HoverButton*>())
            if (button->window() == window)
                check(button->litPictureFile(), button->litPicture());
    }
    // Checks made across both windows; a picture that is skipped or added changes this count.
    QCOMPARE(labels, 15);
}

void HiDpiTest::mainWindowAtRestIsTheTwoXSkin()
{
    const QImage shown = rgb(mWindow->grab());
    // 673x214 window pixels at ratio 2.
    QCOMPARE(shown.size(), QSize(1346, 428));
    const QString problem = differences(
        shown, resource(QStringLiteral(":/skin/main/background@2x.gif")), {}, kListArea);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void HiDpiTest::maskIsCutInWindowPixelsFromTheOneXSkin()
{
    const QImage skin = resource(QStringLiteral(":/skin/main/background.gif"));
    // Built from the 1x skin, so the expected region has window-pixel coordinates; a mask cut from
    // the 2x drawing would have twice the size and fail the comparison.
    const QRegion expected(
        QBitmap::fromImage(skin.createMaskFromColor(qRgb(0, 255, 0), Qt::MaskInColor)));
    QCOMPARE(mWindow->mask(), expected);
}

void HiDpiTest::litButtonShowsItsTwoXFace()
{
    QTest::mouseMove(mWindow->windowHandle(), QPoint(609, 28));
    QTRY_VERIFY(ui(*mWindow).infoButton->isLit());
    QCOMPARE(ui(*mWindow).infoButton->litPicture().devicePixelRatio(), 2.0);
    const QString problem =
        differences(rgb(mWindow->grab()), resource(QStringLiteral(":/skin/main/info-lit@2x.gif")),
                    {2 * 596, 2 * 15});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void HiDpiTest::aboutWindowIsTheTwoXSkin()
{
    aboutWindowOf(*mWindow)->show();
    QVERIFY(QTest::qWaitForWindowExposed(aboutWindowOf(*mWindow)));
    const QImage shown = rgb(aboutWindowOf(*mWindow)->grab());
    // 371x185 window pixels at ratio 2; the 2x drawing is cut to exactly this top-left part before
    // the comparison.
    QCOMPARE(shown.size(), QSize(742, 370));
    const QImage sharp =
        resource(QStringLiteral(":/skin/about/background@2x.gif")).copy(0, 0, 742, 370);
    const QString problem = differences(shown, sharp, {});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    aboutWindowOf(*mWindow)->hide();
}

// On a move to a screen of another ratio, every picture changes to the drawing for it, and
// back; a move between screens of one ratio changes nothing.
void HiDpiTest::picturesFollowTheScreenRatio()
{
    const auto drawnAt = [this](qreal ratio, const QString& size) {
        for (SkinPicture* label : mWindow->findChildren<SkinPicture*>()) {
            if (label->window() != mWindow.get())
                continue;
            QString path = label->pictureFile();
            path.insert(path.lastIndexOf(u'.'), size);
            QCOMPARE(label->picture().devicePixelRatio(), ratio);
            QVERIFY2(rgb(label->picture()) == resource(path), qPrintable(path));
        }
    };
    // The result tells whether the pictures were swapped: true from 2 to 1 and from 1 back to 2,
    // false for 1.25 right after 1.
    QVERIFY(useSkinPicturesFor(mWindow.get(), 1));
    drawnAt(1, QString());
    QVERIFY(!useSkinPicturesFor(mWindow.get(), 1.25));
    QVERIFY(useSkinPicturesFor(mWindow.get(), 2));
    drawnAt(2, QStringLiteral("@2x"));
}

int main(int argc, char** argv)
{
    // Set before the Application is built, as the scale factor has to be in place when the first
    // window is created.
    qputenv("QT_SCALE_FACTOR", "2");
    Application application(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hidpi_test.moc"
