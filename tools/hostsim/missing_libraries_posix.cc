#include "tools/hostsim/missing_libraries.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace hostsim {

// Asks the loader itself: with LD_TRACE_LOADED_OBJECTS set, glibc's loader
// lists the libraries (as ldd does) and ends without running the program.
std::vector<std::string> MissingLibraries(const std::string& executable) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  std::vector<std::string> env_strings = {"LD_TRACE_LOADED_OBJECTS=1"};
  for (char** e = environ; *e; ++e) env_strings.push_back(*e);
  std::vector<char*> env;
  for (std::string& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string program = executable;
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                    argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string report;
  if (spawned == 0) {
    // The loader answers at once; a program that runs anyway (one without
    // a loader) is not waited for long.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd fd = {out[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        break;
      char buffer[4096];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      report.append(buffer, static_cast<size_t>(n));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(out[0]);
  return NotFoundInLoaderReport(report);
}

}  // namespace hostsim
