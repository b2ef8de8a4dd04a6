// How fast the sub-process follows its parent out. hostsim starts
// pelk_subprocess and waits; this tool, a child subreaper, kills hostsim and
// times from hostsim's end (seen through a pidfd) to the end of the orphaned
// sub-process, which must exit with 0. The watch is
// one wait without a time-out, so the time is the kernel's (waking the watch
// thread and tearing the process down: a millisecond or two here), far below
// the stand-in's 500 ms grace after its channel closes, which would end it
// with 1 instead.
//   parent_watch_latency HOSTSIM PELK_SUBPROCESS [ROUNDS]
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>

// glibc 2.36's header declares pidfd_open without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/product/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The "pid" of hostsim's "started" line.
pid_t StartedPid(const std::string& line) {
  const std::string key = "\"pid\":";
  const size_t at = line.find(key);
  return at == std::string::npos
             ? -1
             : static_cast<pid_t>(std::atol(line.c_str() + at + key.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "parent_watch_latency: usage: HOSTSIM PELK_SUBPROCESS [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  const std::string scenario = "/tmp/parent_watch_latency-" +
                               std::to_string(getpid()) + ".json";
  std::ofstream(scenario)
      << R"({"process_type": "gpu-process", "steps": [{"wait": {"ms": 60000}}]})";

  std::vector<double> micros;
  for (int i = 0; i < rounds; ++i) {
    ChildProcess hostsim({argv[1], "--subprocess", argv[2], "--timeout", "120",
                          scenario});
    const std::optional<std::string> line =
        hostsim.ReadLine(std::chrono::seconds(20));
    const pid_t sub_process = line ? StartedPid(*line) : -1;
    if (sub_process <= 0) {
      std::fprintf(stderr, "parent_watch_latency: hostsim did not start it\n");
      return 1;
    }
    const int hostsim_end = pidfd_open(hostsim.pid(), 0);
    hostsim.Kill();
    pollfd entry = {hostsim_end, POLLIN, 0};
    poll(&entry, 1, 10000);
    const Clock::time_point parent_gone = Clock::now();
    close(hostsim_end);
    // Reaping hostsim makes the sub-process this process's child.
    hostsim.Wait(std::chrono::seconds(10));
    int status = 0;
    if (waitpid(sub_process, &status, 0) != sub_process ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr,
                   "parent_watch_latency: the sub-process did not end with 0\n");
      return 1;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - parent_gone)
            .count());
  }
  std::remove(scenario.c_str());

  std::sort(micros.begin(), micros.end());
  std::printf(
      "parent ended -> sub-process ended with 0, %d rounds: "
      "median %.0f us, max %.0f us\n",
      rounds, micros[micros.size() / 2], micros.back());
  return 0;
}
