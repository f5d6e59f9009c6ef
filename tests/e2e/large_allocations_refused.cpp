// Loaded before the C library (LD_PRELOAD): from the first SIGUSR2 on, every allocation of
// 64 KB or more fails, as when a process is short of address space (a memory limit, a full
// machine). Smaller ones still succeed, as they mostly do then: they come from memory the heap
// already holds.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

constexpr std::size_t kRefusedFrom = 64 * 1024;
volatile std::sig_atomic_t gRefusing = 0;

bool refused(std::size_t size)
{
    if (gRefusing && size >= kRefusedFrom) {
        errno = ENOMEM;
        return true;
    }
    return false;
}

__attribute__((constructor)) void refuseOnSignal()
{
    struct sigaction action {};
    action.sa_handler = [](int) { gRefusing = 1; };
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR2, &action, nullptr);
}

} // namespace

extern "C" {

void* malloc(std::size_t size) { return refused(size) ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size)
{
    return refused(count * size) ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size)
{
    return refused(size) ? nullptr : __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return refused(size) ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return refused(size) ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    if (refused(size))
        return ENOMEM;
    void* memory = __libc_memalign(alignment, size);
    if (memory == nullptr)
        return ENOMEM;
    *result = memory;
    return 0;
}
}
