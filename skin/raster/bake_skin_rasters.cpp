// Bakes the skin's pictures into the rasters the program reads:
//   bake_skin_rasters PICTURE.gif RASTER [PICTURE.gif RASTER ...]
// Fails, and names the picture, where one cannot be read or is too large for a raster.

#include "skin_raster.h"

#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s PICTURE RASTER [PICTURE RASTER ...]\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; i += 2) {
        QImageReader reader(QString::fromLocal8Bit(argv[i]));
        const QImage picture = reader.read();
        if (picture.isNull()) {
            std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(reader.errorString()));
            return 1;
        }
        const QByteArray raster = encodeSkinRaster(picture);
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
