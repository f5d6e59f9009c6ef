// Checks the pictures built into the program: the GIF form every picture must have (its 2x
// drawing for HiDPI screens too), the colour key of the main window's outline, the places the
// windows rely on, and that each lit picture changes its button's face and nothing else.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr QRgb kLime = 0x00ff00;

// Masks off the alpha byte so comparisons look only at red, green and blue. For example, an opaque
// lime pixel 0xff00ff00 becomes 0x00ff00 and equals kLime.
QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

bool isLime(const QImage& image, int x, int y) { return rgb(image, x, y) == kLime; }

// Reads a file under the ":/skin/" resource prefix. If the open fails it returns an empty array,
// which expectSkinGif reports as not built in and which makes picture return a null image.
QByteArray resourceBytes(const std::string& name)
{
    QFile file(QStringLiteral(":/skin/") + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Converting to RGB32 gives every picture one pixel format. Pixel comparisons between GIFs with
// different palettes then compare colours, not palette indices.
QImage picture(const std::string& name)
{
    return QImage::fromData(resourceBytes(name)).convertToFormat(QImage::Format_RGB32);
}

// What the GIF's own blocks say, read straight from the bytes.
struct GifBlocks {
    std::string header;
    int width = 0;
    int height = 0;
    int globalColours = 0; // 0 without a global colour table
    int images = 0;
    // Holds only the result for the last image descriptor seen. The test that also demands exactly
    // one image makes that the single frame.
    bool imageCoversScreen = false;
    bool localColourTable = false;
    bool transparentIndex = false;
    bool looping = false;
    bool wellFormed = false;
};

// Reads the logical screen descriptor from the first 13 bytes and skips any global colour table.
// It then walks extension and image blocks until the trailer. For input shorter than 13 bytes it
// returns all defaults, so wellFormed stays false.
GifBlocks readBlocks(const QByteArray& bytes)
{
    GifBlocks gif;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 13)
        return gif;
    gif.header.assign(bytes.constData(), 6);
    // Width and height are little-endian 16-bit values at offsets 6 to 9. For example, bytes 0xa1
    // 0x02 give 0x02a1, which is 673.
    gif.width = d[6] | d[7] << 8;
    gif.height = d[8] | d[9] << 8;
    qsizetype at = 13;
    if (d[10] & 0x80) {
        // The low three bits of the packed field give the table size as 2 to the power n+1. With n
        // = 5 that is 64 entries, the count expectSkinGif demands, and 192 bytes are skipped.
        gif.globalColours = 1 << ((d[10] & 7) + 1);
        at += 3 * gif.globalColours;
    }
    // Data sub-blocks are length-prefixed runs ended by a zero-length block. The increment after
    // the loop steps over that terminator.
    auto skipSubBlocks = [&] {
        while (at < n && d[at] != 0)
            at += d[at] + 1;
        ++at;
    };
    while (at < n) {
        const unsigned char block = d[at++];
        if (block == 0x3b) { // trailer
            // Only a trailer that ends the data exactly counts as well-formed, so bytes after it
            // fail the check.
            gif.wellFormed = at == n;
            break;
        }
        if (block == 0x21 && at < n) { // extension
            const unsigned char label = d[at++];
            // In a graphic control extension, the byte after the block size holds the packed
            // flags. Their lowest bit marks a transparent colour index.
            if (label == 0xf9 && at + 1 < n && (d[at + 1] & 1))
                gif.transparentIndex = true;
            // An application extension naming NETSCAPE2.0 is the usual GIF marker for a looping
            // animation.
            if (label == 0xff && at + 11 < n &&
                QByteArray(bytes.constData() + at + 1, 11) == "NETSCAPE2.0")
                gif.looping = true;
            skipSubBlocks();
        } else if (block == 0x2c && at + 9 <= n) { // image descriptor
            ++gif.images;
            const int left = d[at] | d[at + 1] << 8;
            const int top = d[at + 2] | d[at + 3] << 8;
            const int w = d[at + 4] | d[at + 5] << 8;
            const int h = d[at + 6] | d[at + 7] << 8;
            gif.imageCoversScreen = left == 0 && top == 0 && w == gif.width && h == gif.height;
            const unsigned char flags = d[at + 8];
            at += 9;
            if (flags & 0x80) {
                gif.localColourTable = true;
                // A local table is skipped by the same size rule as the global one, so the walk
                // lands on the LZW code-size byte.
                at += 3 * (1 << ((flags & 7) + 1));
            }
            ++at; // LZW minimum code size
            skipSubBlocks();
        } else {
            // An unknown block introducer, or an image descriptor with fewer than nine bytes left,
            // stops the walk with wellFormed left false.
            break;
        }
    }
    return gif;
}

struct PictureCase {
    std::string name;
    int width;
    int height;
};

// Each picture's 1x size in pixels. The HiDPI test doubles these, so 673 by 214 expects a 1346 by
// 428 drawing.
const std::vector<PictureCase> kGifs = {
    {"main/background.gif", 673, 214},
    {"main/window-buttons.gif", 60, 27},
    {"main/command-panel.gif", 242, 27},
    {"main/exit-lit.gif", 27, 27},
    {"main/info-lit.gif", 27, 27},
    {"main/new-lit.gif", 77, 27},
    {"main/delete-lit.gif", 77, 27},
    {"main/editor-panel.gif", 443, 153},
    {"main/ok-lit.gif", 77, 28},
    {"main/back-lit.gif", 77, 27},
    {"main/edit-lit.gif", 77, 27},
    {"about/background.gif", 371, 186},
    {"about/first-address-lit.gif", 164, 27},
    {"about/second-address-lit.gif", 196, 27},
    {"about/ok-lit.gif", 77, 27},
};

// The form every picture must have, at its size in device pixels.
void expectSkinGif(const std::string& name, QSize size)
{
    SCOPED_TRACE(name);
    const QByteArray bytes = resourceBytes(name);
    // The assertion returns from this helper only, so the calling loop goes on with the next
    // picture.
    ASSERT_FALSE(bytes.isEmpty()) << "not built into the program";
    const GifBlocks gif = readBlocks(bytes);
    EXPECT_EQ(gif.header, "GIF89a");
    EXPECT_TRUE(gif.wellFormed);
    EXPECT_EQ(gif.width, size.width());
    EXPECT_EQ(gif.height, size.height());
    EXPECT_EQ(gif.globalColours, 64);
    EXPECT_EQ(gif.images, 1);
    EXPECT_TRUE(gif.imageCoversScreen);
    EXPECT_FALSE(gif.localColourTable);
    EXPECT_FALSE(gif.transparentIndex);
    EXPECT_FALSE(gif.looping);

    const QImage image = picture(name);
    ASSERT_FALSE(image.isNull()) << "Qt cannot decode it";
    EXPECT_EQ(image.size(), size);
}

// The HiDPI drawing of a picture, under the name Qt gives 2x pictures.
std::string at2x(const std::string& name) { return name.substr(0, name.size() - 4) + "@2x.gif"; }

TEST(SkinPictures, EveryPictureIsASingleFrameGif89aWithSixtyFourColoursAndNoTransparency)
{
    for (const PictureCase& c : kGifs)
        expectSkinGif(c.name, QSize(c.width, c.height));
}

TEST(SkinPictures, EveryPictureHasAHiDpiDrawingOfTheSameFormAtTwiceTheSize)
{
    for (const PictureCase& c : kGifs)
        expectSkinGif(at2x(c.name), QSize(2 * c.width, 2 * c.height));
}

// Each 2x pixel is checked against the 1x pixel it scales from. For example, 2x pixel (3,5) is
// compared with 1x pixel (1,2) through integer division.
TEST(SkinPictures, HiDpiMainSkinHasTheLimeCornersOfTheOneAtOneXPixelForPixel)
{
    // The window's mask is cut from the 1x skin, so the 2x one must show lime exactly in the
    // 2x2 blocks of the 1x lime pixels: lime elsewhere would show, and plate there be cut off.
    const QImage skin = picture("main/background.gif");
    const QImage sharp = picture("main/background@2x.gif");
    ASSERT_EQ(sharp.size(), skin.size() * 2);
    int differing = 0;
    for (int y = 0; y < sharp.height(); ++y)
        for (int x = 0; x < sharp.width(); ++x)
            differing += isLime(sharp, x, y) != isLime(skin, x / 2, y / 2);
    EXPECT_EQ(differing, 0);

    // Nothing else has lime, or anything near it.
    for (const PictureCase& c : kGifs) {
        // The main skin is skipped because its corners must be lime. Every other 2x drawing is
        // held to the same distance threshold as the 1x pictures.
        if (c.name == "main/background.gif")
            continue;
        SCOPED_TRACE(c.name);
        const QImage image = picture(at2x(c.name));
        int nearLime = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = rgb(image, x, y);
                // The boolean adds as 0 or 1, counting pixels within Euclidean distance 150 of
                // pure green in RGB space.
                nearLime += std::hypot(qRed(p) - 0.0, qGreen(p) - 255.0, qBlue(p) - 0.0) < 150;
            }
        EXPECT_EQ(nearLime, 0);
    }
}

TEST(SkinPictures, NoPictureButTheMainSkinHasLimeOrAnythingNearIt)
{
    // Anything close to the colour key would show as a green fringe once the key cuts the
    // window out; the threshold leaves room for dark and grey pixels only.
    for (const PictureCase& c : kGifs) {
        SCOPED_TRACE(c.name);
        const QImage image = picture(c.name);
        int nearLime = 0;
        int lime = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = rgb(image, x, y);
                // Exact lime is counted apart from near-lime. That lets the main skin keep its
                // lime corners while still being held to zero near-lime pixels.
                if (p == kLime) {
                    ++lime;
                    continue;
                }
                const double distance =
                    std::hypot(qRed(p) - 0.0, qGreen(p) - 255.0, qBlue(p) - 0.0);
                if (distance < 150)
                    ++nearLime;
            }
        }
        EXPECT_EQ(nearLime, 0);
        if (c.name != "main/background.gif") {
            EXPECT_EQ(lime, 0);
        }
    }
}

// The lime pixels 4-connected to the given one.
int limeRegion(const QImage& image, QPoint seed, std::vector<bool>& seen)
{
    // A flood fill driven by an explicit stack. Each pixel counts once, because it is marked in
    // seen before its neighbours are pushed.
    int size = 0;
    std::vector<QPoint> todo{seed};
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        if (!image.rect().contains(p) || !isLime(image, p.x(), p.y()))
            continue;
        // The row-major index into seen, which must hold width times height entries.
        const std::size_t i = std::size_t(p.y()) * image.width() + p.x();
        if (seen[i])
            continue;
        seen[i] = true;
        ++size;
        todo.insert(todo.end(),
                    {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    return size;
}

TEST(SkinPictures, MainSkinIsCutOutByTwoLimeCornersOfTheAgreedShape)
{
    const QImage skin = picture("main/background.gif");
    ASSERT_EQ(skin.size(), QSize(673, 214));

    int lime = 0;
    for (int y = 0; y < skin.height(); ++y)
        for (int x = 0; x < skin.width(); ++x)
            lime += isLime(skin, x, y);
    // The exact lime count pins the agreed outline together with the row and column checks below.
    EXPECT_EQ(lime, 4214);

    for (int x = 0; x <= 105; ++x)
        EXPECT_TRUE(isLime(skin, x, 0)) << "top row, column " << x;
    EXPECT_FALSE(isLime(skin, 106, 0));
    for (int x = 0; x <= 106; ++x)
        EXPECT_TRUE(isLime(skin, x, 213)) << "bottom row, column " << x;
    EXPECT_FALSE(isLime(skin, 107, 213));
    for (int y = 0; y < 214; ++y)
        EXPECT_EQ(isLime(skin, 0, y), y <= 98 || y >= 121) << "left column, row " << y;
    for (const QPoint corner : {QPoint(672, 0), QPoint(672, 213)}) {
        const QRgb p = rgb(skin, corner.x(), corner.y());
        EXPECT_LT(qGray(p), 110) << "right corners are dark plate";
    }

    // The seen vector is shared by both fills. If both seeds lay in one region, the second call
    // would return 0 and fail its EXPECT_GT.
    std::vector<bool> seen(std::size_t(skin.width()) * skin.height());
    const int upper = limeRegion(skin, QPoint(0, 0), seen);
    const int lower = limeRegion(skin, QPoint(0, 213), seen);
    EXPECT_GT(upper, 0);
    EXPECT_GT(lower, 0);
    // Lime not connected to either seed corner makes the sum fall short of the total count.
    EXPECT_EQ(upper + lower, lime) << "every lime pixel lies in one of the two corners";
}

TEST(SkinPictures, MainSkinCarriesTheListFieldAndThePanelsFaces)
{
    const QImage skin = picture("main/background.gif");
    // The black field spans columns 216 to 648 and rows 56 to 160, which is 433 by 105 pixels. The
    // bevel strips measured below sit just outside it.
    for (int y = 56; y <= 160; ++y)
        for (int x = 216; x <= 648; ++x)
            ASSERT_EQ(rgb(skin, x, y), 0u) << "list field not black at " << x << "," << y;

    // The bevel around the field: shaded above and left, lit right and below.
    auto meanGrey = [&](QRect r) {
        double sum = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                sum += qGray(rgb(skin, x, y));
        // QRect width and height are pixel counts for an inclusive rectangle, so this divides by
        // the number of pixels summed.
        return sum / (r.width() * r.height());
    };
    const double top = meanGrey(QRect(216, 53, 433, 3));
    const double left = meanGrey(QRect(213, 56, 3, 105));
    const double right = meanGrey(QRect(649, 56, 3, 105));
    const double bottom = meanGrey(QRect(216, 161, 433, 3));
    // Both lit sides must average more than 40 grey levels above the brighter of the two shaded
    // sides.
    EXPECT_GT(std::min(right, bottom), std::max(top, left) + 40);

    const struct {
        const char* name;
        QPoint at;
        int columns;
    } panels[] = {{"main/window-buttons.gif", {596, 15}, 60},
                  {"main/command-panel.gif", {212, 175}, 241}};
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.name);
        const QImage face = picture(panel.name);
        int differing = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < panel.columns; ++x)
                differing += rgb(face, x, y) != rgb(skin, panel.at.x() + x, panel.at.y() + y);
        EXPECT_EQ(differing, 0);
    }
}

// Whether a pixel's centre lies in a face of the given shape, allowing the one pixel of
// blending at its edge.
bool inPill(QPointF p, QRectF r)
{
    // Clamping x into the straight middle section gives the nearest point on the centre line, so
    // the test measures distance from a segment. In a 77 by 27 face, the ends become half-discs of
    // radius 13.5, widened by one pixel.
    const double radius = r.height() / 2;
    const double x = std::clamp(p.x(), r.left() + radius, r.right() - radius);
    return std::hypot(p.x() - x, p.y() - r.center().y()) <= radius + 1.0;
}

struct LitCase {
    const char* lit;
    const char* background;
    QPoint at;  // where the lit picture lies on the background picture
    QRect face; // the face within the lit picture
    bool round; // a round face; otherwise pill-shaped or, for lettering, the face rectangle
    bool lettering;
    std::function<bool(QRgb)> litColour;
};

// Lit colours are judged by channel margins, not exact values, so blended edge pixels of a lit
// face can still count.
bool reddish(QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 40; }
bool bluish(QRgb p) { return qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 10; }

TEST(SkinPictures, EachLitPictureChangesItsFaceAndNothingElse)
{
    const std::vector<LitCase> cases = {
        {"main/info-lit.gif",
         "main/window-buttons.gif",
         {0, 0},
         {0, 0, 27, 27},
         true,
         false,
         reddish},
        {"main/exit-lit.gif",
         "main/window-buttons.gif",
         {33, 0},
         {0, 0, 27, 27},
         true,
         false,
         reddish},
        {"main/new-lit.gif",
         "main/command-panel.gif",
         {0, 0},
         {0, 0, 77, 27},
         false,
         false,
         reddish},
        {"main/delete-lit.gif",
         "main/command-panel.gif",
         {83, 0},
         {0, 0, 77, 27},
         false,
         false,
         reddish},
        {"main/edit-lit.gif",
         "main/command-panel.gif",
         {165, 0},
         {0, 0, 77, 27},
         false,
         false,
         reddish},
        {"main/ok-lit.gif",
         "main/editor-panel.gif",
         {1, 124},
         {0, 0, 77, 27},
         false,
         false,
         reddish},
        {"main/back-lit.gif",
         "main/editor-panel.gif",
         {84, 124},
         {0, 0, 77, 27},
         false,
         false,
         reddish},
        {"about/ok-lit.gif",
         "about/background.gif",
         {147, 144},
         {0, 0, 77, 27},
         false,
         false,
         reddish},
        // The addresses' letters fill rows 86-100 and 112-128 of the about window.
        {"about/first-address-lit.gif",
         "about/background.gif",
         {104, 81},
         {0, 4, 164, 17},
         false,
         true,
         bluish},
        {"about/second-address-lit.gif",
         "about/background.gif",
         {87, 107},
         {0, 4, 196, 19},
         false,
         true,
         reddish},
    };
    for (const LitCase& c : cases) {
        SCOPED_TRACE(c.lit);
        const QImage lit = picture(c.lit);
        const QImage under = picture(c.background);
        ASSERT_FALSE(lit.isNull());
        // The lit picture must lie wholly on its background at the given place, since every pixel
        // is looked up there.
        ASSERT_TRUE(under.rect().contains(QRect(c.at, lit.size())));

        int outsideChanged = 0;
        int changed = 0;
        int coloured = 0;
        for (int y = 0; y < lit.height(); ++y) {
            for (int x = 0; x < lit.width(); ++x) {
                const QRgb now = rgb(lit, x, y);
                // Pixels equal to the background are skipped. Only changed pixels are checked
                // against the face and the lit colour.
                if (now == rgb(under, c.at.x() + x, c.at.y() + y))
                    continue;
                const QPointF centre(x + 0.5, y + 0.5);
                // For a 27-pixel face, QRect::center returns 13, so subtracting half a pixel from
                // the offset puts the circle's centre at 13.5, the true middle. Its radius is 13.5
                // plus one pixel of blending.
                const bool inFace = c.round ? std::hypot(centre.x() - c.face.center().x() - 0.5,
                                                         centre.y() - c.face.center().y() - 0.5) <=
                                                  c.face.width() / 2.0 + 1.0
                                    : c.lettering ? c.face.contains(x, y)
                                                  : inPill(centre, QRectF(c.face));
                if (!inFace)
                    ++outsideChanged;
                ++changed;
                coloured += c.litColour(now);
            }
        }
        EXPECT_EQ(outsideChanged, 0);
        // Lit means visibly lit: a good part of the face, in the lit colour.
        const int faceArea = c.face.width() * c.face.height();
        // Lettering needs more than an eighth of its rectangle changed, other faces more than
        // half. A 77 by 27 button therefore needs over 1039 changed pixels, and the first address
        // over 348.
        EXPECT_GT(changed, c.lettering ? faceArea / 8 : faceArea / 2);
        // More than half of the changed pixels must pass the case's colour test.
        EXPECT_GT(coloured, changed / 2);
    }
}

// The icons are PNGs under the same resource prefix. Transparent corners and an opaque centre
// check a round, filled emblem at each listed size.
TEST(SkinPictures, IconIsTheRoundEmblemAtEverySize)
{
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon =
            QImage::fromData(resourceBytes("icon/emblem-" + std::to_string(size) + ".png"));
        ASSERT_EQ(icon.size(), QSize(size, size));
        ASSERT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "corners are see-through";
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The Qt application object is created first and takes argc by reference. Google Test then
    // parses the remaining arguments.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
