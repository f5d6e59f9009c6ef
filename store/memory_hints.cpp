#include "store/memory_hints.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace lendlist {
namespace {

constexpr std::size_t kHugePageBuffer = std::size_t{4} << 20;

// Every page the buffer touches, whole: a hint covers the pages, not just the bytes.
void advise(const void* data, std::size_t bytes, int advice) noexcept
{
    if (data == nullptr || bytes == 0)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(from), to - from, advice);
}

} // namespace

void preferHugePages(const void* data, std::size_t bytes) noexcept
{
    if (bytes >= kHugePageBuffer)
        advise(data, bytes, MADV_HUGEPAGE);
}

} // namespace lendlist
