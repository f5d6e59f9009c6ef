#include "gif_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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

// Expands a picture's LZW code stream into exactly `pixels` colour indices. Returns false if the
// stream is damaged or ends before the picture is whole.
//
// Every code's string already stands in the output, from where it was first written: a code
// defined after `previous` is the previous code's string and the next byte, which is just where
// the previous string was written. So a code is kept as a place and a length, and expanding it
// is one copy from earlier output.
bool expandLzw(const std::vector<std::uint8_t>& codes, int minimumCodeSize, std::uint8_t* out,
               std::size_t pixels)
{
    constexpr int kMaxCodes = 4096;
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    std::array<std::size_t, kMaxCodes> start{};
    std::array<std::size_t, kMaxCodes> length{};

    int codeSize = minimumCodeSize + 1;
    int nextCode = clear + 2;
    int previous = -1;
    std::size_t previousStart = 0;
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t written = 0;
    std::size_t position = 0;

    while (written < pixels) {
        while (bitCount < codeSize) {
            if (position == codes.size())
                return false;
            bits |= std::uint32_t{codes[position++]} << bitCount;
            bitCount += 8;
        }
        const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;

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
        } else {
            // A code defined now (code == nextCode) is the previous string and its own first
            // byte; the previous string ends right here, so it is copied from just before.
            const std::size_t from = code < nextCode ? start[code] : previousStart;
            const std::size_t copied = code < nextCode ? length[code] : length[previous];
            const std::size_t room = pixels - written;
            std::memcpy(out + written, out + from, std::min(copied, room));
            written += std::min(copied, room);
            if (code == nextCode && written < pixels)
                out[written++] = out[from];
        }

        if (previous >= 0 && nextCode < kMaxCodes) {
            start[nextCode] = previousStart;
            length[nextCode] = length[previous] + 1;
            ++nextCode;
            if (nextCode == 1 << codeSize && codeSize < 12)
                ++codeSize;
        }
        if (code < clear)
            length[code] = 1;
        start[code] = at;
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

} // namespace

QSize gifPictureSize(QByteArrayView gif)
{
    GifReader in(gif);
    if (!in.startsWithSignature())
        return {};
    const int width = in.word();
    const int height = in.word();
    return in.failed() ? QSize() : QSize(width, height);
}

QImage decodeGifPicture(QByteArrayView gif)
{
    GifReader in(gif);
    if (!in.startsWithSignature())
        return {};
    const int width = in.word();
    const int height = in.word();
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
    const std::vector<std::uint8_t> codes = in.subBlocks();
    if (in.failed() || width <= 0 || height <= 0 || minimumCodeSize < 2 || minimumCodeSize > 8)
        return {};
    if (left + frameWidth > width || top + frameHeight > height)
        return {}; // a picture must lie on its screen


    std::vector<std::uint8_t> frame(std::size_t(frameWidth) * std::size_t(frameHeight));
    if (!expandLzw(codes, minimumCodeSize, frame.data(), frame.size()))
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
        const std::uint8_t* indices = frame.data() + std::size_t(stored) * frameWidth;
        auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(y)) + left;
        for (int x = 0; x < frameWidth; ++x)
            pixels[x] = colours[indices[x]];
    }
    return picture;
}
