// Bakes the skin's pictures into the rasters the program reads:
//   bake_skin_rasters [--as-shown] PICTURE.gif RASTER [[--as-shown] PICTURE.gif RASTER ...]
// Each raster gets its smallest form, or with --as-shown before its picture the form the screen
// takes. Fails, and names the picture, where one cannot be read or is too large for a raster.

#include "skin_raster.h"

#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

using namespace lendlist;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--as-shown] PICTURE RASTER ...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; i += 2) {
        SkinRasterForm form = SkinRasterForm::Smallest;
        if (std::strcmp(argv[i], "--as-shown") == 0) {
            form = SkinRasterForm::AsShown;
            ++i;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: %s [--as-shown] PICTURE RASTER ...\n", argv[0]);
            return 2;
        }
        QImageReader reader(QString::fromLocal8Bit(argv[i]));
        const QImage picture = reader.read();
        if (picture.isNull()) {
            std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(reader.errorString()));
            return 1;
        }
        const QByteArray raster = encodeSkinRaster(picture, form);
        if (raster.isEmpty()) {
            std::fprintf(stderr, "%s: larger than a raster can hold\n", argv[i]);
            return 1;
        }
        QSaveFile out(QString::fromLocal8Bit(argv[i + 1]));
        if (!out.open(QIODevice::WriteOnly) || out.write(raster) != raster.size() ||
            !out.commit()) {
            std::fprintf(stderr, "%s: %s\n", argv[i + 1], qPrintable(out.errorString()));
            return 1;
        }
    }
    return 0;
}
