/*
 * Encodes an IndexedPicture as a GIF with giflib into a memory buffer, and only then writes that
 * buffer to the file, so a failed encoding never opens the target. The write callback appends to
 * the QByteArray given to EGifOpen as user data. Each giflib failure becomes a std::runtime_error
 * carrying giflib's error text.
 */
#include "gif_file.h"

#include <gif_lib.h>

#include <QByteArray>
#include <QFile>

#include <memory>
#include <stdexcept>

namespace lendlist::skin {

namespace {

int collect(GifFileType* gif, const GifByteType* data, int length)
{
    // Returning the full length tells giflib that every byte was taken.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

[[noreturn]] void fail(const char* what, int code)
{
    throw std::runtime_error(std::string(what) + ": " + GifErrorString(code));
}

} // namespace

void writeGif(const IndexedPicture& picture, const QString& path)
{
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, collect, &error);
    if (!gif)
        fail("cannot start GIF", error);
    // Without an extension giflib would label the file GIF87a.
    EGifSetGifVersion(gif, true);

    // The unique_ptr frees the colour map on every path out of the function, including the throws
    // below.
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
        GifMakeMapObject(kPaletteSize, nullptr), GifFreeMapObject);
    for (int i = 0; i < kPaletteSize; ++i) {
        map->Colors[i].Red = GifByteType(qRed(picture.palette[i]));
        map->Colors[i].Green = GifByteType(qGreen(picture.palette[i]));
        map->Colors[i].Blue = GifByteType(qBlue(picture.palette[i]));
    }
    const bool ok =
        EGifPutScreenDesc(gif, picture.width, picture.height, 6, 0, map.get()) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < picture.height; ++y) {
        auto* row =
            const_cast<GifPixelType*>(picture.pixels.data() + std::size_t(y) * picture.width);
        if (EGifPutLine(gif, row, picture.width) != GIF_OK)
            break;
    }
    // The error code is read before closing, because EGifCloseFile frees gif; a failed descriptor
    // or line call leaves its code here.
    const int lastError = gif->Error;
    if (EGifCloseFile(gif, &error) != GIF_OK)
        fail("cannot finish GIF", error);
    if (!ok || lastError != 0)
        fail("cannot write GIF", lastError);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace lendlist::skin
