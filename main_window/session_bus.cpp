#include "session_bus.h"

#include <cstdlib>
#include <unistd.h>

namespace {

// The program libdbus runs for a bus address it was not given ("autolaunch"), at the place
// Debian's build of it runs it from.
constexpr char kDbusLaunch[] = "/usr/bin/dbus-launch";

bool given(const char* value) { return value != nullptr && *value != '\0'; }

} // namespace

bool sessionBusSearchCanOnlyFail(const char* busAddress, const char* runtimeFolder,
                                 const std::function<bool(const std::string&)>& exists)
{
    if (given(busAddress))
        return false;
    if (given(runtimeFolder) && exists(std::string(runtimeFolder) + "/bus"))
        return false;
    return !exists(kDbusLaunch);
}

void skipHopelessSessionBusSearch()
{
    const auto exists = [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; };
    // "disabled:" is no address type D-Bus knows: asked for the bus, it fails at once, with no
    // fork. Child processes (a browser opened from the about window) could find no bus either.
    if (sessionBusSearchCanOnlyFail(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                    std::getenv("XDG_RUNTIME_DIR"), exists))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
