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
// given, while the caller goes on: the program starts it before it connects to the window
// system, for the pictures of its first frame. While it lives, each picture it was given is
// handed out once, in its 1x drawing, to the first skinImage() or skinPixmap() that asks for
// it, waiting for it if need be; every other picture is read where it is asked for, as before.
//
// Made on the program's main thread before its application object, or with none at all.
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
