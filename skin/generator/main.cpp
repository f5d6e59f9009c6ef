// Draws every picture of the skin and writes them under skin/, or a contact sheet that shows
// the windows composed from them.
//
//   skin_generator [--scale N] [--out DIR]
//   skin_generator [--scale N] --preview SHEET.png

#include "gif_file.h"
#include "skin_set.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace lendlist;

int main(int argc, char** argv)
{
    // The palette reduction must come out the same on every run, so it gets one thread; the
    // fonts need a GUI application, but no screen.
    setenv("OMP_NUM_THREADS", "1", 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the skin pictures."));
    parser.addHelpOption();
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
                                         QStringLiteral("Device pixels per pixel (1 or 2)."),
                                         QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption outOption(
        QStringLiteral("out"), QStringLiteral("Folder to write to (default: the skin folder)."),
        QStringLiteral("DIR"));
    const QCommandLineOption previewOption(
        QStringLiteral("preview"), QStringLiteral("Write a contact sheet instead of the pictures."),
        QStringLiteral("SHEET.png"));
    parser.addOptions({scaleOption, outOption, previewOption});
    parser.process(app);

    bool scaleOk = false;
    const double scale = parser.value(scaleOption).toDouble(&scaleOk);
    if (!scaleOk || scale <= 0 || scale > 4) {
        std::fprintf(stderr, "skin_generator: bad --scale\n");
        return EXIT_FAILURE;
    }

    try {
        const skin::SkinSet set = skin::drawSkin(scale);
        if (parser.isSet(previewOption)) {
            const QString path = parser.value(previewOption);
            if (!skin::contactSheet(set, scale).save(path, "PNG"))
                throw std::runtime_error("cannot write " + path.toStdString());
            return EXIT_SUCCESS;
        }

        QString out = parser.value(outOption);
        if (out.isEmpty()) {
            // The 1x set lives beside this folder; other scales go to a folder of their own.
            out = QStringLiteral(LENDLIST_SKIN_DIR);
            if (scale != 1)
                out += QStringLiteral("/scale-%1").arg(scale);
        }
        const QDir dir(out);
        for (const auto& [name, picture] : set.gifs) {
            dir.mkpath(QFileInfo(name).path());
            skin::writeGif(picture, dir.filePath(name));
        }
        for (const auto& [name, picture] : set.pngs) {
            dir.mkpath(QFileInfo(name).path());
            if (!picture.save(dir.filePath(name), "PNG"))
                throw std::runtime_error("cannot write " + name.toStdString());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "skin_generator: %s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
