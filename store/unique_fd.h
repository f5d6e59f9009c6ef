/*
 * Owns one file descriptor and closes it on destruction or reset; a negative value means none,
 * copying is deleted, and release() hands the descriptor back without closing it.
 */
#pragma once

#include <unistd.h>

namespace lendlist {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1)
        : mFd(fd)
    {
    }
    ~UniqueFd()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return mFd; }
    int release()
    {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }
    explicit operator bool() const { return mFd >= 0; }

private:
    int mFd;
};

} // namespace lendlist
