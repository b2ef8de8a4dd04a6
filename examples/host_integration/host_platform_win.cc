/*
 * Gives CEF the module handle and asks Windows for the executable's path.
 */
#include <windows.h>

#include "host_platform.h"

CefMainArgs HostMainArgs(int /* argc */, char* /* argv */[]) {
  return CefMainArgs(GetModuleHandleW(nullptr));
}

std::string ExecutableDirectory() {
  wchar_t path[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path too long for the buffer returns MAX_PATH and counts as not found, rather than being
  // used cut short.
  if (size == 0 || size == MAX_PATH)
    return std::string();
  const std::string executable = CefString(std::wstring(path, size)).ToString();
  return executable.substr(0, executable.find_last_of("\\/") + 1);
}

const char* SubprocessFileName() {
  return "pelk_subprocess.exe";
}
