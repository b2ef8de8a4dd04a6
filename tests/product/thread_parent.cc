// thread_parent PROGRAM ARGS...: starts PROGRAM from a thread of its own,
// waits until PROGRAM has blocked a signal (its parent watch without a pidfd
// is in place), prints its pid, lets that thread end and stays alive until
// it is killed. PROGRAM thus outlives the parent thread that started it
// while its parent process lives on.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

// True once the blocked-signal mask of |pid|'s main thread is not empty.
bool BlocksASignal(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0)
      return line.find_first_not_of("0\t ", 7) != std::string::npos;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "thread_parent: PROGRAM ARGS...\n");
    return 2;
  }
  pid_t pid = -1;
  std::thread starter([&] {
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
      pid = -1;
      return;
    }
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!BlocksASignal(pid) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  starter.join();
  if (pid < 0) {
    std::fprintf(stderr, "thread_parent: cannot start %s\n", argv[1]);
    return 1;
  }
  std::printf("%d\n", static_cast<int>(pid));
  std::fflush(stdout);
  for (;;)
    pause();
}
