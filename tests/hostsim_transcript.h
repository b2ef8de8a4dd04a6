// Drives hostsim through a scenario against a sub-process and collects its
// transcript, for the Linux and the Windows suites alike. On Linux hostsim
// runs as a process of its own, as a host would; the Windows suite, which
// has no child-process helper, runs hostsim's simulator inside the test.
#ifndef PELK_TESTS_HOSTSIM_TRANSCRIPT_H_
#define PELK_TESTS_HOSTSIM_TRANSCRIPT_H_

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#if defined(_WIN32)
#include <sstream>

#include "tests/windows/win_test_util.h"
#include "tools/hostsim/host_simulator.h"
#include "tools/hostsim/scenario.h"
#else
#include <unistd.h>

#include <fstream>

#include "tests/product/child_process.h"
#endif

namespace hostsim_test {

using json = nlohmann::json;

struct Transcript {
  // hostsim's exit code; on Windows the simulator's result.
  int hostsim_exit = -1;
  std::string error;  // on Windows, what the simulator said when it failed
  std::vector<json> events;

  // Takes one line of hostsim's output.
  void Add(const std::string& line) {
    if (!line.empty())
      events.push_back(json::parse(line));
  }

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

#if defined(_WIN32)

// |program| beside the tests, with a 30-second bound on each wait. A run
// that does not finish is a test failure.
inline Transcript RunHostsim(
    const json& scenario,
    const std::string& program = "pelk_subprocess.exe") {
  Transcript t;
  hostsim::Scenario parsed;
  if (!hostsim::ParseScenario(scenario.dump(), ".", &parsed, &t.error)) {
    ADD_FAILURE() << "bad scenario: " << t.error;
    return t;
  }
  hostsim::RunOptions options;
  options.subprocess = wintest::ProgramFolderUtf8() + program;
  options.timeout = std::chrono::seconds(30);
  std::ostringstream out;
  hostsim::HostSimulator simulator(parsed, options, &out);
  t.hostsim_exit = simulator.Run(&t.error);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);)
    t.Add(line);
  EXPECT_EQ(t.hostsim_exit, hostsim::kRunFinished) << t.error;
  return t;
}

#else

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
    transcript.Add(*line);
  }
  transcript.hostsim_exit = hostsim.Wait(std::chrono::seconds(30)).value_or(-1);
  unlink(path.c_str());
  return transcript;
}

#endif

}  // namespace hostsim_test

#endif  // PELK_TESTS_HOSTSIM_TRANSCRIPT_H_
