// startup_launcher PROGRAM ARGS...: starts PROGRAM, waits until it holds a
// pidfd (its parent watch is in place), prints its pid and ends at once, so
// that the program loses its parent while it is still starting up.
#include <limits.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <dirent.h>

extern char** environ;

namespace {

bool HoldsPidfd(pid_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    char target[PATH_MAX];
    const ssize_t length = readlink((folder + "/" + entry->d_name).c_str(),
                                    target, sizeof(target) - 1);
    if (length > 0 && std::string(target, length) == "anon_inode:[pidfd]")
      found = true;
  }
  closedir(dir);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "startup_launcher: PROGRAM ARGS...\n");
    return 2;
  }
  pid_t pid;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "startup_launcher: cannot start %s\n", argv[1]);
    return 1;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HoldsPidfd(pid)) {
    if (std::chrono::steady_clock::now() > end) {
      std::fprintf(stderr, "startup_launcher: no pidfd in the child\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("%d\n", static_cast<int>(pid));
  std::fflush(stdout);
  return 0;
}
