#include "gif_picture.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Reads the file front to back. Reading past the end yields zeros and marks the reader failed,
// so that the callers check once, after a step, instead of at every byte.
class GifReader {
public:
    explicit GifReader(QByteArrayView data)
        : mData(data)
    {
    }

    bool failed() const { return mFailed; }

    int byte()
    {
        if (mPosition >= mData.size()) {
            mFailed = true;
            return 0;
        }
        return static_cast<std::uint8_t>(mData[mPosition++]);
    }

    int word() // little-endian, as all of GIF's numbers
    {
        const int low = byte();
        return low | byte() << 8;
    }

    bool skip(qsizetype count)
    {
        if (count > mData.size() - mPosition) {
            mFailed = true;
            return false;
        }
        mPosition += count;
        return true;
    }

    bool startsWithSignature()
    {
        const bool signature = mData.startsWith(QByteArrayView("GIF87a"))
                               || mData.startsWith(QByteArrayView("GIF89a"));
        return signature && skip(6);
    }

    std::array<QRgb, 256> colourTable(int colours)
    {
        std::array<QRgb, 256> table;
        table.fill(qRgb(0, 0, 0)); // indices past the file's table show black
        for (int index = 0; index < colours; ++index) {
            const int red = byte();
            const int green = byte();
            table[index] = qRgb(red, green, byte());
        }
        return table;
    }

    // Data sub-blocks, up to the empty one that ends them, joined.
    std::vector<std::uint8_t> subBlocks()
    {
        std::vector<std::uint8_t> joined;
        for (int size = byte(); size > 0 && !mFailed; size = byte()) {
            const qsizetype start = mPosition;
            if (!skip(size))
                break;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(mData.data() + start);
            joined.insert(joined.end(), bytes, bytes + size);
        }
        return joined;
    }

private:
    QByteArrayView mData;
    qsizetype mPosition = 0;
    bool mFailed = false;
};

constexpr int kMaxCodes = 4096;

// Room the output needs past the picture's last pixel: a code's whole string is copied, in
// steps of 8 bytes, even where the picture ends inside it.
constexpr std::size_t kOutputSlack = kMaxCodes + 8;
// Room the code stream needs past its end, for reading it 4 bytes at a time.
constexpr std::size_t kCodeSlack = 4;

// Copies a string of earlier output that ends at or before `to`, 8 bytes at a time. Bytes
// copied past the string's length are left for later codes to overwrite: they are read from
// past the string's end only, never from its part that is still to be copied.
void copyString(std::uint8_t* out, std::size_t from, std::size_t to, std::size_t length)
{
    for (std::size_t done = 0; done < length; done += 8)
        std::memcpy(out + to + done, out + from + done, 8);
}

// Expands a picture's LZW code stream into `pixels` colour indices, in an output with
// kOutputSlack bytes of room past them, from a code stream followed by kCodeSlack bytes of
// padding. Returns false if the stream is damaged or ends before the picture is whole.
//
// Every code's string already stands in the output, from where it was first written: a code
// defined after `previous` is the previous code's string and the next byte, which is just where
// the previous string was written. So a code is kept as a place and a length, and expanding it
// is one copy from earlier output.
bool expandLzw(const std::vector<std::uint8_t>& codes, int minimumCodeSize, std::uint8_t* out,
               std::size_t pixels)
{
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    std::array<std::uint32_t, kMaxCodes> start;
    std::array<std::uint32_t, kMaxCodes> length;
    std::fill_n(length.begin(), clear, 1);

    int codeSize = minimumCodeSize + 1;
    int nextCode = clear + 2;
    int previous = -1;
    std::size_t previousStart = 0;
    std::size_t written = 0;
    std::size_t bit = 0;
    const std::size_t bits = (codes.size() - kCodeSlack) * 8;

    while (written < pixels) {
        if (bit + codeSize > bits)
            return false;
        std::uint32_t word;
        std::memcpy(&word, codes.data() + bit / 8, 4);
        const int code = static_cast<int>((qFromLittleEndian(word) >> (bit % 8))
                                          & ((1u << codeSize) - 1));
        bit += codeSize;

        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            nextCode = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end || code > nextCode || (previous < 0 && code >= clear))
            return false;

        const std::size_t at = written;
        if (code < clear) {
            out[written++] = static_cast<std::uint8_t>(code);
        } else if (code < nextCode) {
            copyString(out, start[code], written, length[code]);
            written += length[code];
        } else {
            // The code being defined: the previous string and its own first byte. The previous
            // string ends right here, so it is copied from just before.
            copyString(out, previousStart, written, length[previous]);
            written += length[previous];
            out[written++] = out[previousStart];
        }

        if (previous >= 0 && nextCode < kMaxCodes) {
            start[nextCode] = static_cast<std::uint32_t>(previousStart);
            length[nextCode] = length[previous] + 1;
            ++nextCode;
            if (nextCode == 1 << codeSize && codeSize < 12)
                ++codeSize;
        }
        start[code] = static_cast<std::uint32_t>(at);
        previous = code;
        previousStart = at;
    }
    return true;
}

// The order in which an interlaced picture stores its rows: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int> interlacedRows(int height)
{
    std::vector<int> rows;
    rows.reserve(height);
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int row = start; row < height; row += step)
            rows.push_back(row);
    return rows;
}

// The signature and the size of the logical screen, with which every GIF file begins; an empty
// size if the data is no GIF.
QSize readScreenSize(GifReader& in)
{
    if (!in.startsWithSignature())
        return {};
    const int width = in.word();
    const int height = in.word();
    return in.failed() ? QSize() : QSize(width, height);
}

} // namespace

QSize gifPictureSize(QByteArrayView gif)
{
    GifReader in(gif);
    return readScreenSize(in);
}

QImage decodeGifPicture(QByteArrayView gif)
{
    GifReader in(gif);
    const QSize screen = readScreenSize(in);
    if (screen.isEmpty())
        return {};
    const int width = screen.width();
    const int height = screen.height();
    const int screenFlags = in.byte();
    const int background = in.byte();
    in.byte(); // pixel aspect ratio
    std::array<QRgb, 256> colours;
    colours.fill(qRgb(0, 0, 0));
    if (screenFlags & 0x80)
        colours = in.colourTable(2 << (screenFlags & 7));

    for (;;) {
        const int block = in.byte();
        if (in.failed())
            return {};
        if (block == 0x21) { // an extension: its label, then its data
            in.byte();
            in.subBlocks();
            continue;
        }
        if (block != 0x2c) // the trailer, or damage, before any picture
            return {};
        break;
    }

    const int left = in.word();
    const int top = in.word();
    const int frameWidth = in.word();
    const int frameHeight = in.word();
    const int frameFlags = in.byte();
    if (frameFlags & 0x80)
        colours = in.colourTable(2 << (frameFlags & 7));
    const int minimumCodeSize = in.byte();
    std::vector<std::uint8_t> codes = in.subBlocks();
    if (in.failed() || minimumCodeSize < 2 || minimumCodeSize > 8)
        return {};
    if (left + frameWidth > width || top + frameHeight > height)
        return {}; // a picture must lie on its screen


    codes.resize(codes.size() + kCodeSlack);
    const std::size_t pixels = std::size_t(frameWidth) * std::size_t(frameHeight);
    const std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[pixels + kOutputSlack]);
    if (!expandLzw(codes, minimumCodeSize, frame.get(), pixels))
        return {};

    // Straight to the format the window system draws from, so that making a pixmap of it
    // copies and converts nothing.
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    picture.fill(colours[background]);
    std::vector<int> rows;
    if (frameFlags & 0x40)
        rows = interlacedRows(frameHeight);
    for (int stored = 0; stored < frameHeight; ++stored) {
        const int y = top + (rows.empty() ? stored : rows[stored]);
        const std::uint8_t* indices = frame.get() + std::size_t(stored) * frameWidth;
        auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(y)) + left;
        for (int x = 0; x < frameWidth; ++x)
            pixels[x] = colours[indices[x]];
    }
    return picture;
}
