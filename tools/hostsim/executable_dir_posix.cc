/*
 * Finds the running executable's folder by reading Linux's /proc/self/exe link, with "." on
 * failure, and names the sub-process beside it.
 */
#include "tools/hostsim/executable_dir.h"

#include <filesystem>
#include <system_error>

namespace hostsim {

std::string ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path self =
      std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return self.parent_path().string();
}

std::string DefaultSubprocess() {
  return (std::filesystem::path(ExecutableDir()) / "pelk_subprocess").string();
}

}  // namespace hostsim
