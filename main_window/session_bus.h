#pragma once

#include <functional>
#include <string>

// Whether asking D-Bus's client library for the session bus can only fail, after forking the
// program to run dbus-launch: no bus address is given, no bus is at its usual place in the
// runtime folder, and dbus-launch, which the library would run to find or start one, is not
// installed. `exists` says whether something is at a path.
bool sessionBusSearchCanOnlyFail(const char* busAddress, const char* runtimeFolder,
                                 const std::function<bool(const std::string&)>& exists);

// Where the search can only fail, tells D-Bus at the start that there is no session bus. The
// accessibility bridge asks for the bus while the main window is built, and the fork for the
// hopeless search cost some 7 ms of the start on the machines the start is measured on (a
// process of 30 MB is a lot to fork on a virtual machine). Must run before any other thread
// starts, as it sets the environment.
void skipHopelessSessionBusSearch();
