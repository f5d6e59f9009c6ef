// The rasters the build bakes from the skin's GIFs: each shows exactly what Qt decodes from its
// GIF, and the reader takes nothing but a whole, well-formed raster.

#include "skin/raster/skin_raster.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QGuiApplication>
#include <QResource>
#include <QtEndian>

#include <functional>

namespace {

QImage gifPixels(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

TEST(SkinRaster, EveryBuiltInRasterShowsItsGifPixelForPixel)
{
    int gifs = 0;
    for (QDirIterator it(QStringLiteral(":/skin"), {QStringLiteral("*.gif")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString gif = it.next();
        SCOPED_TRACE(gif.toStdString());
        ++gifs;
        const QResource raster(gif.chopped(4) + QStringLiteral(".raster"));
        ASSERT_TRUE(raster.isValid()) << "no raster baked";
        const QByteArray bytes = raster.uncompressedData();
        const QImage expected = gifPixels(gif);
        const QImage shown = decodeSkinRaster(bytes);
        EXPECT_EQ(shown.format(), QImage::Format_RGB32);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(skinRasterSize(bytes), expected.size());
    }
    EXPECT_EQ(gifs, 30) << "15 pictures, each at 1x and 2x";
}

TEST(SkinRaster, KeepsEveryColourOfAPictureOfUpToTwoHundredAndFiftySixColours)
{
    // 256 colours, one to a column.
    QImage picture(256, 3, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 3; ++y)
            picture.setPixel(x, y, qRgb(x, 255 - x, x % 2 ? 0 : 255));
    const QImage shown = decodeSkinRaster(encodeSkinRaster(picture));
    EXPECT_EQ(shown, picture);
    EXPECT_EQ(skinRasterSize(encodeSkinRaster(picture)), QSize(256, 3));
}

TEST(SkinRaster, BakesNoPictureItCannotKeepExactly)
{
    QImage tooManyColours(257, 1, QImage::Format_RGB32);
    for (int x = 0; x < 257; ++x)
        tooManyColours.setPixel(x, 0, qRgb(x % 256, x / 256, 0));
    EXPECT_TRUE(encodeSkinRaster(tooManyColours).isEmpty());

    QImage seeThrough(2, 2, QImage::Format_ARGB32);
    seeThrough.fill(qRgba(0, 0, 0, 0));
    EXPECT_TRUE(encodeSkinRaster(seeThrough).isEmpty());
    EXPECT_TRUE(encodeSkinRaster(QImage()).isEmpty());
}

TEST(SkinRaster, ReadsNothingButAWholeWellFormedRaster)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    picture.setPixel(1, 1, qRgb(0, 255, 0));
    const QByteArray good = encodeSkinRaster(picture); // 12 + 2 * 4 + 6 bytes
    ASSERT_EQ(good.size(), 26);
    ASSERT_EQ(decodeSkinRaster(good), picture);

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> spoil;
        bool sizeStillReads;
    };
    auto setU16 = [](QByteArray& bytes, int at, quint16 value) {
        qToLittleEndian<quint16>(value, bytes.data() + at);
    };
    const Case cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }, false},
        {"header cut short", [](QByteArray& b) { b.truncate(11); }, false},
        {"another magic", [](QByteArray& b) { b[3] = '2'; }, false},
        {"no width", [&](QByteArray& b) { setU16(b, 4, 0); }, false},
        {"no colours", [&](QByteArray& b) { setU16(b, 8, 0); }, false},
        {"257 colours", [&](QByteArray& b) { setU16(b, 8, 257); }, false},
        {"reserved bytes set", [](QByteArray& b) { b[11] = 1; }, false},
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
        EXPECT_EQ(skinRasterSize(bytes).isValid(), c.sizeStillReads);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
