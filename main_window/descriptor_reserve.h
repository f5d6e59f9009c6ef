#pragma once

namespace lendlist {

// A few file descriptors held from the start for the moments that must not fail for want of
// one: the save and the rescue copy on every way out, and the error box, whose window Qt draws
// through a shared-memory segment the X server hands over as a descriptor. At the open-file limit
// the kernel drops such a descriptor, and the window system library then waits for it for good.
//
// Numbers below the limit are kept free by holding them: the reserve is given back for the
// moment (FreedDescriptors) and taken again afterwards. Used on the GUI thread only.
namespace DescriptorReserve {
// Takes what is missing of the reserve; where no descriptor is left, it stays short.
void fill();
} // namespace DescriptorReserve

// The reserve is free while the object lives, and filled again when the outermost one goes.
class FreedDescriptors {
public:
    FreedDescriptors();
    ~FreedDescriptors();
    FreedDescriptors(const FreedDescriptors&) = delete;
    FreedDescriptors& operator=(const FreedDescriptors&) = delete;
};

} // namespace lendlist
