/*
 * Finds the running executable's folder through GetModuleFileNameW, with "." when the call fails
 * or the path fills the buffer, and names the sub-process beside it.
 */
#include "tools/hostsim/executable_dir.h"

#include <windows.h>

#include <filesystem>

namespace hostsim {

std::string ExecutableDir() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  if (n == 0 || n >= MAX_PATH * 4) return ".";
  return std::filesystem::path(std::wstring(buffer, n)).parent_path().string();
}

std::string DefaultSubprocess() {
  return (std::filesystem::path(ExecutableDir()) / "pelk_subprocess.exe")
      .string();
}

}  // namespace hostsim
