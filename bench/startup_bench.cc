// How long a sub-process takes from its start to its end when the host ends
// it at once, for the product and for a bare CEF sub-process (the reference),
// measured in the same run: hostsim starts each in turn with a scenario that
// only says "exit". Prints both medians and their ratio.
//   startup_bench HOSTSIM PELK_SUBPROCESS BARE_SUBPROCESS [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs hostsim once for |sub_process|; milliseconds, or a negative number
// when the run failed.
double RunOnce(const char* hostsim, const char* sub_process,
               const std::string& scenario) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string hostsim_arg = hostsim;
  std::string flag = "--subprocess";
  std::string path = sub_process;
  std::string file = scenario;
  char* argv[] = {hostsim_arg.data(), flag.data(), path.data(), file.data(),
                  nullptr};
  const auto start = Clock::now();
  pid_t pid;
  const int rc = posix_spawn(&pid, hostsim, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms =
      std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "startup_bench: usage: HOSTSIM PELK_SUBPROCESS BARE_SUBPROCESS "
                 "[ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 40;
  const std::string scenario =
      "/tmp/startup_bench_" + std::to_string(getpid()) + ".json";
  std::ofstream(scenario) << R"({"steps": [{"exit": 0}]})";
  std::vector<double> product, bare;
  // Interleaved, so that the machine's noise falls on both.
  for (int i = 0; i < rounds; ++i) {
    const double p = RunOnce(argv[1], argv[2], scenario);
    const double b = RunOnce(argv[1], argv[3], scenario);
    if (p < 0 || b < 0) {
      std::fprintf(stderr, "startup_bench: a hostsim run failed\n");
      std::remove(scenario.c_str());
      return 1;
    }
    product.push_back(p);
    bare.push_back(b);
  }
  std::remove(scenario.c_str());
  const double p50 = bench::Median(product);
  const double b50 = bench::Median(bare);
  std::printf("start to end of a renderer the host ends at once, %d rounds\n",
              rounds);
  std::printf("  pelk_subprocess:           p50 %8.3f ms\n", p50);
  std::printf("  bare CEF sub-process:      p50 %8.3f ms (reference)\n", b50);
  std::printf("  ratio product / bare:      %.3f\n", p50 / b50);
  return 0;
}
