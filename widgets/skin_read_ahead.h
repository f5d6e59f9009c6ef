#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Reads pictures of the skin ahead of their first use, on a thread of its own and in the order
// given, while the caller goes on: the program starts it once its application object exists,
// for the pictures of its first frame, which are then read while the main thread builds
// the window and waits for the accessibility bridge's connection. While it lives, each picture
// it was given is handed out once, in its 1x drawing, to the first skinImage() or skinPixmap()
// that asks for it, waiting for it if need be; every other picture is read where it is asked
// for, as before.
class SkinReadAhead {
public:
    explicit SkinReadAhead(const QStringList& resourcePaths);
    ~SkinReadAhead(); // waits for the reading, and hands out nothing more
    SkinReadAhead(const SkinReadAhead&) = delete;
    SkinReadAhead& operator=(const SkinReadAhead&) = delete;

    // The picture read ahead for the path, once; nothing for a path it was not given or has
    // handed out already.
    static std::optional<QImage> take(const QString& resourcePath);

private:
    struct Picture {
        QString path;
        QImage image;
        bool read = false;
        bool taken = false;
    };
    void readAll();
    std::optional<QImage> takeOwn(const QString& resourcePath);

    std::mutex mMutex;
    std::condition_variable mRead;
    std::vector<Picture> mPictures;
    std::thread mThread;
};
