// Runs hostsim with the product executable on a scenario and collects its
// transcript.
#ifndef PELK_TESTS_PRODUCT_HOSTSIM_RUN_H_
#define PELK_TESTS_PRODUCT_HOSTSIM_RUN_H_

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/product/child_process.h"

using nlohmann::json;

struct Transcript {
  int hostsim_exit = -1;
  std::vector<json> events;

  // Events of one kind, in order.
  std::vector<json> Of(const std::string& kind) const {
    std::vector<json> found;
    for (const json& e : events) {
      if (e.value("event", "") == kind)
        found.push_back(e);
    }
    return found;
  }
};

// |options| come after the defaults (--timeout 30, and --max-string 0: whole
// strings, since the tests compare results of many megabytes), so they win;
// |env| is added to hostsim's environment.
inline Transcript RunHostsim(const json& scenario,
                             const std::string& subprocess = PELK_SUBPROCESS_PATH,
                             const std::vector<std::string>& options = {},
                             const std::vector<std::string>& env = {}) {
  static int serial = 0;
  const std::string path = ::testing::TempDir() + "/pelk-scenario-" +
                           std::to_string(getpid()) + "-" +
                           std::to_string(++serial) + ".json";
  std::ofstream(path) << scenario.dump();
  std::vector<std::string> argv = {HOSTSIM_PATH, "--subprocess", subprocess,
                                   "--timeout", "30", "--max-string", "0"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(path);
  ChildProcess hostsim(argv, env);
  Transcript transcript;
  while (std::optional<std::string> line =
             hostsim.ReadLine(std::chrono::seconds(120))) {
    transcript.events.push_back(json::parse(*line));
  }
  transcript.hostsim_exit = hostsim.Wait(std::chrono::seconds(30)).value_or(-1);
  unlink(path.c_str());
  return transcript;
}

#endif  // PELK_TESTS_PRODUCT_HOSTSIM_RUN_H_
