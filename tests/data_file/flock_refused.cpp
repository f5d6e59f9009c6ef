// Loaded before the C library (LD_PRELOAD): every flock fails as it does on a file system that
// takes no locks.
#include <cerrno>

extern "C" int flock(int, int)
{
    errno = ENOLCK;
    return -1;
}
