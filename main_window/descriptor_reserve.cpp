#include "descriptor_reserve.h"

#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace lendlist {

namespace {

// A save takes a handful at once (the folder, its lock, the file, the temporary), a rescue copy
// a few more for the folders on its way; the box takes one at a time.
constexpr int kReserved = 16;
std::array<int, kReserved> gHeld = [] {
    std::array<int, kReserved> none{};
    none.fill(-1);
    return none;
}();
int gFreedDepth = 0;

} // namespace

void DescriptorReserve::fill()
{
    if (gFreedDepth > 0)
        return;
    for (int& fd : gHeld)
        if (fd < 0)
            fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

FreedDescriptors::FreedDescriptors()
{
    if (gFreedDepth++ > 0)
        return;
    for (int& fd : gHeld)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

FreedDescriptors::~FreedDescriptors()
{
    if (--gFreedDepth == 0)
        DescriptorReserve::fill();
}

} // namespace lendlist
