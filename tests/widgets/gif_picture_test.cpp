// The skin's GIF decoder: every built-in picture comes out as Qt's own GIF plugin reads it, the
// parts of the format the built-in pictures don't use are placed right, and damaged data gives
// a null picture, never a crash or a partly drawn one.

#include "widgets/gif_picture.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <vector>

namespace {

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void appendWord(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void appendColours(QByteArray& out, const std::vector<QRgb>& colours)
{
    for (const QRgb colour : colours) {
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
}

const std::vector<QRgb> kColours{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                                 qRgb(0, 0, 255)};

// A picture as the plainest encoder writes it: with 8-bit codes, every index its own code and a
// clear code before the codes would grow, in sub-blocks of at most 255 bytes.
struct PlainGif {
    QSize screen;
    std::vector<QRgb> colours; // 4 of them
    QRect frame;
    std::vector<std::uint8_t> indices; // in the order stored
    bool interlaced = false;
    std::vector<QRgb> localColours; // 4 of them, or none
    bool extensions = false;

    QByteArray bytes() const
    {
        QByteArray out("GIF89a");
        appendWord(out, screen.width());
        appendWord(out, screen.height());
        out.append(char(0x80 | 0x01)); // a global table of 4 colours
        out.append(char(0));           // background: index 0
        out.append(char(0));
        appendColours(out, colours);
        if (extensions) {
            out.append(QByteArray("\x21\xf9\x04\x00\x00\x00\x00\x00", 8)); // graphic control
            out.append(QByteArray("\x21\xfe\x03why\x00", 7));              // a comment
        }
        out.append(char(0x2c));
        appendWord(out, frame.x());
        appendWord(out, frame.y());
        appendWord(out, frame.width());
        appendWord(out, frame.height());
        out.append(char((localColours.empty() ? 0 : 0x81) | (interlaced ? 0x40 : 0)));
        appendColours(out, localColours);
        out.append(char(7)); // minimum code size: codes of 8 bits, clear 128, end 129
        QByteArray codes;
        for (std::size_t index = 0; index < indices.size(); ++index) {
            if (index % 100 == 0)
                codes.append(char(128));
            codes.append(char(indices[index]));
        }
        codes.append(char(129));
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
        out.append(char(0x3b));
        return out;
    }
};

PlainGif plainGif(QSize screen, QRect frame, std::vector<std::uint8_t> indices = {})
{
    PlainGif gif;
    gif.screen = screen;
    gif.colours = kColours;
    gif.frame = frame;
    gif.indices = std::move(indices);
    return gif;
}

} // namespace

class GifPictureTest : public QObject {
    Q_OBJECT
private slots:
    void readsEverySkinPictureAsQtDoes();
    void placesFramesRowsAndColourTables();
    void givesNothingForDamagedData();
};

void GifPictureTest::readsEverySkinPictureAsQtDoes()
{
    int pictures = 0;
    for (QDirIterator files(QStringLiteral(":/skin"), {QStringLiteral("*.gif")}, QDir::Files,
                            QDirIterator::Subdirectories);
         files.hasNext();) {
        const QString path = files.next();
        const QByteArray gif = resourceBytes(path);
        const QImage expected = rgb(QImage(path));
        QVERIFY2(!expected.isNull(), qPrintable(path));
        const QImage decoded = decodeGifPicture(gif);
        QCOMPARE(decoded.format(), QImage::Format_RGB32);
        QVERIFY2(rgb(decoded) == expected, qPrintable(path));
        QCOMPARE(gifPictureSize(gif), expected.size());
        ++pictures;
    }
    QCOMPARE(pictures, 30);
}

void GifPictureTest::placesFramesRowsAndColourTables()
{
    // Interlaced: rows stored 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, each of one colour.
    PlainGif interlaced = plainGif(QSize(2, 10), QRect(0, 0, 2, 10));
    interlaced.interlaced = true;
    const int stored[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (const int row : stored)
        interlaced.indices.insert(interlaced.indices.end(), 2, std::uint8_t(row % 4));
    const QImage rows = decodeGifPicture(interlaced.bytes());
    QCOMPARE(rows.size(), QSize(2, 10));
    for (int y = 0; y < 10; ++y)
        QCOMPARE(rows.pixel(1, y), kColours[y % 4]);

    // A frame smaller than its screen, after extension blocks: the rest is the background.
    PlainGif framed = plainGif(QSize(4, 3), QRect(1, 1, 2, 2), {1, 2, 3, 1});
    framed.extensions = true;
    const QImage placed = decodeGifPicture(framed.bytes());
    QCOMPARE(placed.size(), QSize(4, 3));
    QCOMPARE(placed.pixel(0, 0), kColours[0]);
    QCOMPARE(placed.pixel(1, 1), kColours[1]);
    QCOMPARE(placed.pixel(2, 1), kColours[2]);
    QCOMPARE(placed.pixel(1, 2), kColours[3]);
    QCOMPARE(placed.pixel(3, 2), kColours[0]);
    QCOMPARE(rgb(placed), rgb(QImage::fromData(framed.bytes(), "GIF")));

    // A local colour table takes the place of the global one.
    PlainGif local = plainGif(QSize(2, 1), QRect(0, 0, 2, 1), {0, 3});
    local.localColours = {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)};
    const QImage recoloured = decodeGifPicture(local.bytes());
    QCOMPARE(recoloured.pixel(0, 0), qRgb(1, 2, 3));
    QCOMPARE(recoloured.pixel(1, 0), qRgb(10, 11, 12));

    // More than a hundred pixels, so clear codes come in the middle of the data.
    PlainGif long_ = plainGif(QSize(250, 1), QRect(0, 0, 250, 1));
    for (int x = 0; x < 250; ++x)
        long_.indices.push_back(std::uint8_t(x % 3));
    const QImage cleared = decodeGifPicture(long_.bytes());
    QCOMPARE(cleared.pixel(249, 0), kColours[249 % 3]);
    QCOMPARE(rgb(cleared), rgb(QImage::fromData(long_.bytes(), "GIF")));
}

void GifPictureTest::givesNothingForDamagedData()
{
    const QByteArray whole = resourceBytes(QStringLiteral(":/skin/main/exit-lit.gif"));
    QVERIFY(!decodeGifPicture(whole).isNull());
    // Cut anywhere before the end of the picture data (the trailer alone may go).
    for (qsizetype length = 0; length < whole.size() - 1; ++length)
        QVERIFY2(decodeGifPicture(whole.left(length)).isNull(), qPrintable(QString::number(length)));

    const PlainGif plain = plainGif(QSize(2, 2), QRect(0, 0, 2, 2), {0, 1, 2, 3});
    QVERIFY(!decodeGifPicture(plain.bytes()).isNull());
    const auto damaged = [&](auto&& change) {
        PlainGif copy = plain;
        QByteArray bytes = copy.bytes();
        change(copy, bytes);
        return decodeGifPicture(bytes).isNull();
    };
    QVERIFY(damaged([](PlainGif&, QByteArray& bytes) { bytes[3] = '7'; })); // "GIF79a"
    QVERIFY(damaged([](PlainGif& gif, QByteArray& bytes) { // a frame off its screen
        gif.frame = QRect(1, 0, 2, 2);
        bytes = gif.bytes();
    }));
    QVERIFY(damaged([](PlainGif& gif, QByteArray& bytes) { // no picture before the trailer
        bytes = gif.bytes().left(6 + 7 + 12) + char(0x3b);
    }));
    QVERIFY(damaged([](PlainGif&, QByteArray& bytes) { // a code beyond the dictionary
        bytes[bytes.indexOf(char(128)) + 2] = char(200);
    }));
    QVERIFY(damaged([](PlainGif&, QByteArray& bytes) { // the end code before the last pixel
        bytes[bytes.indexOf(char(128)) + 4] = char(129);
    }));
    QVERIFY(gifPictureSize("GIF89").isEmpty());
}

QTEST_MAIN(GifPictureTest)
#include "gif_picture_test.moc"
