/*
 * Passes argc and argv on to CEF and finds the executable through /proc/self/exe.
 */
#include <unistd.h>

#include "host_platform.h"

CefMainArgs HostMainArgs(int argc, char* argv[]) {
  return CefMainArgs(argc, argv);
}

std::string ExecutableDirectory() {
  char path[4096];
  // readlink writes no terminating zero, so |size| alone marks the end.
  const ssize_t size = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (size <= 0)
    return std::string();
  const std::string executable(path, static_cast<size_t>(size));
  return executable.substr(0, executable.rfind('/') + 1);
}

const char* SubprocessFileName() {
  return "pelk_subprocess";
}
