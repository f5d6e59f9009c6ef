// The rasters the build bakes from the skin's pictures: each shows exactly what Qt decodes from
// its GIF or PNG, and the reader takes nothing but a whole, well-formed raster.

#include "skin/raster/skin_raster.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <vector>

using namespace lendlist;

namespace {

// Every GIF under :/skin, searched through subfolders, and three PNG icon sizes must each have a
// baked ".raster" resource beside them. Both decoders must give the same image from it, in the
// expected format, with Qt's own pixels, and skinRasterSize must give the picture's size.
TEST(SkinRaster, EveryBuiltInRasterShowsItsPicturePixelForPixel)
{
    QStringList pictures;
    for (QDirIterator it(QStringLiteral(":/skin"), {QStringLiteral("*.gif")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        pictures << it.next();
    // The count holds the test to the current set, so a picture added or removed without updating
    // it fails here.
    EXPECT_EQ(pictures.size(), 30) << "15 pictures, each at 1x and 2x";
    for (const int size : {16, 32, 48})
        pictures << QStringLiteral(":/skin/icon/emblem-%1.png").arg(size);

    for (const QString& picture : pictures) {
        SCOPED_TRACE(picture.toStdString());
        // chopped(4) drops ".gif" or ".png", so ":/skin/icon/emblem-16.png" is checked against
        // ":/skin/icon/emblem-16.raster".
        const QResource raster(picture.chopped(4) + QStringLiteral(".raster"));
        ASSERT_TRUE(raster.isValid()) << "no raster baked";
        // uncompressedData gives the plain raster bytes whether or not the resource compiler
        // compressed them.
        const QByteArray bytes = raster.uncompressedData();
        const QImage expected = QImage(picture);
        const QImage shown = decodeSkinRaster(bytes);
        EXPECT_EQ(decodeLastingSkinRaster(bytes), shown);
        // The GIFs are opaque: a palette each. The icon has alpha and too many colours for one.
        const bool gif = picture.endsWith(QLatin1String(".gif"));
        EXPECT_EQ(shown.format(), gif ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        // Converting Qt's decoded picture to the raster's format lets the two images be compared
        // pixel against pixel in one format.
        EXPECT_EQ(shown, expected.convertToFormat(shown.format()));
        EXPECT_EQ(skinRasterSize(bytes), expected.size());
    }
}

TEST(SkinRaster, TheFirstFramesPicturesAreShownStraightFromTheProgramsBytes)
{
    for (const char* picture : {"main/background", "main/window-buttons", "main/command-panel"}) {
        SCOPED_TRACE(picture);
        const QResource raster(QStringLiteral(":/skin/%1.raster").arg(QLatin1String(picture)));
        ASSERT_TRUE(raster.isValid());
        // QResource::data() returns the stored bytes, which are compressed bytes for a compressed
        // resource, so these pictures must be stored uncompressed to be read in place.
        EXPECT_EQ(raster.compressionAlgorithm(), QResource::NoCompression);
        const QImage shown = decodeLastingSkinRaster(
            QByteArrayView(reinterpret_cast<const char*>(raster.data()), raster.size()));
        EXPECT_EQ(shown.format(), QImage::Format_RGB32);
        // The pixels start right after the 12-byte header, so a lasting decode must point into the
        // resource itself rather than hold a copy.
        EXPECT_EQ(shown.constBits(), raster.data() + 12) << "copied, not shown from the bytes";
        const QImage painted = QPixmap::fromImage(shown).toImage();
        EXPECT_EQ(painted.constBits(), shown.constBits()) << "copied again for the screen";
    }
}

// The encoder picks a palette form for at most 256 colours without alpha and a direct form
// otherwise, unless AsShown is asked for. The test checks each form's byte count, pixels, format
// and whether a lasting decode points into its bytes.
TEST(SkinRaster, KeepsEveryPixelOfEveryPicture)
{
    // 256 colours, one to a column: the palette form.
    QImage paletted(256, 3, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 3; ++y)
            paletted.setPixel(x, y, qRgb(x, 255 - x, x % 2 ? 0 : 255));
    // One colour more, and a picture with alpha: the direct form.
    QImage manyColours(257, 1, QImage::Format_RGB32);
    for (int x = 0; x < 257; ++x)
        manyColours.setPixel(x, 0, qRgb(x % 256, x / 256, 0));
    QImage seeThrough(3, 2, QImage::Format_ARGB32);
    seeThrough.fill(qRgba(0, 0, 0, 0));
    seeThrough.setPixel(1, 1, qRgba(200, 100, 50, 128));

    const auto asShown = SkinRasterForm::AsShown;
    const struct {
        const char* name;
        QImage picture;
        SkinRasterForm form;
        qsizetype size;
        QImage::Format format;
        bool shownFromItsBytes;
    } cases[] = {
        {"256 colours", paletted, {}, 12 + 256 * 4 + 256 * 3, QImage::Format_RGB32, false},
        {"257 colours", manyColours, {}, 12 + 257 * 4, QImage::Format_RGB32, true},
        {"alpha", seeThrough, {}, 12 + 6 * 4, QImage::Format_ARGB32, false},
        {"as shown", paletted, asShown, 12 + 256 * 3 * 4, QImage::Format_RGB32, true},
        {"alpha as shown", seeThrough, asShown, 12 + 6 * 4, QImage::Format_ARGB32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray raster = encodeSkinRaster(c.picture, c.form);
        EXPECT_EQ(raster.size(), c.size);
        const QImage shown = decodeSkinRaster(raster);
        EXPECT_EQ(shown.format(), c.format);
        EXPECT_EQ(shown, c.picture.convertToFormat(c.format));
        EXPECT_EQ(skinRasterSize(raster), c.picture.size());
        // decodeSkinRaster is expected to return an image with its own pixels, never one pointing
        // past the header of the given array.
        EXPECT_NE(shown.constBits(), reinterpret_cast<const uchar*>(raster.constData()) + 12);

        // Lasting bytes are shown as they are where they can be, and copied where they lie off
        // a 4-byte boundary.
        std::vector<quint32> words(raster.size() / 4 + 2);
        for (const qsizetype offset : {0, 1}) {
            SCOPED_TRACE(offset);
            auto* at = reinterpret_cast<char*>(words.data()) + offset;
            std::memcpy(at, raster.constData(), raster.size());
            const QImage lasting = decodeLastingSkinRaster(QByteArrayView(at, raster.size()));
            EXPECT_EQ(lasting, shown);
            // A lasting decode may point into its bytes only for a case marked shownFromItsBytes,
            // and only at offset 0; at offset 1 the pixels start off a 4-byte boundary and must be
            // copied.
            EXPECT_EQ(lasting.constBits() == reinterpret_cast<const uchar*>(at) + 12,
                      c.shownFromItsBytes && offset == 0);
        }
    }
    // A null image encodes to no bytes at all, not to an empty header.
    EXPECT_TRUE(encodeSkinRaster(QImage()).isEmpty());
}

TEST(SkinRaster, ReadsNothingButAWholeWellFormedRaster)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    picture.setPixel(1, 1, qRgb(0, 255, 0));
    // The picture has two colours, so it takes the palette form: 12 header bytes, 2 × 4 palette
    // bytes and 6 index bytes, which is 26.
    const QByteArray good = encodeSkinRaster(picture); // 12 + 2 * 4 + 6 bytes
    ASSERT_EQ(good.size(), 26);
    ASSERT_EQ(decodeSkinRaster(good), picture);

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> spoil;
        // sizeStillReads is true exactly where the spoil leaves the header readable.
        // skinRasterSize then still reports a size while both decoders refuse the whole raster.
        bool sizeStillReads;
    };
    // As the spoilers treat the header: width at byte 4, height at byte 6 and palette count at
    // byte 8 are little-endian 16-bit values, the form is byte 10 and byte 11 is reserved.
    auto setU16 = [](QByteArray& bytes, int at, quint16 value) {
        qToLittleEndian<quint16>(value, bytes.data() + at);
    };
    const Case cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }, false},
        {"header cut short", [](QByteArray& b) { b.truncate(11); }, false},
        {"another magic", [](QByteArray& b) { b[3] = '2'; }, false},
        {"no width", [&](QByteArray& b) { setU16(b, 4, 0); }, false},
        {"no palette but its bytes", [&](QByteArray& b) { setU16(b, 8, 0); }, true},
        {"257 colours", [&](QByteArray& b) { setU16(b, 8, 257); }, false},
        {"reserved bytes set", [](QByteArray& b) { b[11] = 1; }, false},
        {"an unknown form", [](QByteArray& b) { b[10] = 2; }, false},
        {"a palette in the form of pixels", [](QByteArray& b) { b[10] = 1; }, false},
        {"one pixel short", [](QByteArray& b) { b.chop(1); }, true},
        {"one byte too many", [](QByteArray& b) { b.append('\0'); }, true},
        {"a larger picture than its pixels", [&](QByteArray& b) { setU16(b, 6, 3); }, true},
        {"an index past the palette", [](QByteArray& b) { b[b.size() - 1] = 2; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = good;
        c.spoil(bytes);
        EXPECT_TRUE(decodeSkinRaster(bytes).isNull());
        EXPECT_TRUE(decodeLastingSkinRaster(bytes).isNull());
        EXPECT_EQ(skinRasterSize(bytes).isValid(), c.sizeStillReads);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A QGuiApplication must exist before the tests run, because QPixmap needs one.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
