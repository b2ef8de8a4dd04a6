// What the example host takes from the operating system: CEF's main
// arguments and the folder of its own executable (host_platform_posix.cc,
// host_platform_win.cc).
#ifndef PELK_HOST_INTEGRATION_HOST_PLATFORM_H_
#define PELK_HOST_INTEGRATION_HOST_PLATFORM_H_

#include <string>

#include "include/cef_app.h"

CefMainArgs HostMainArgs(int argc, char* argv[]);
// With a trailing separator; empty when it cannot be found.
std::string ExecutableDirectory();
// The name of the sub-process executable on this system.
const char* SubprocessFileName();

#endif  // PELK_HOST_INTEGRATION_HOST_PLATFORM_H_
