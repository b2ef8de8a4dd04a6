// Runs hostsim's simulator in the test process on a scenario against a
// sub-process built beside the tests, and collects its transcript.
#ifndef PELK_TESTS_WINDOWS_HOSTSIM_SESSION_H_
#define PELK_TESTS_WINDOWS_HOSTSIM_SESSION_H_

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/windows/win_test_util.h"
#include "tools/hostsim/host_simulator.h"
#include "tools/hostsim/scenario.h"

namespace wintest {

using nlohmann::json;

struct Transcript {
  // Stays -1 when the scenario does not parse, because the simulator is then never run.
  int run = -1;  // the simulator's result
  std::string error;
  std::vector<json> events;

  // Returns copies in transcript order. An event without the "event" key counts as "", so it is
  // passed over for a non-empty kind.
  std::vector<json> Of(const std::string& kind) const {
    std::vector<json> found;
    for (const json& e : events) {
      if (e.value("event", "") == kind)
        found.push_back(e);
    }
    return found;
  }
};

inline Transcript RunHostsim(
    const json& scenario,
    const std::string& program = "pelk_subprocess.exe") {
  Transcript t;
  hostsim::Scenario parsed;
  if (!hostsim::ParseScenario(scenario.dump(), ".", &parsed, &t.error)) {
    // ADD_FAILURE does not end the test: the caller goes on with an empty transcript whose error
    // holds the parser's message.
    ADD_FAILURE() << "bad scenario: " << t.error;
    return t;
  }
  hostsim::RunOptions options;
  options.subprocess = ProgramFolderUtf8() + program;
  options.timeout = std::chrono::seconds(30);
  std::ostringstream out;
  hostsim::HostSimulator simulator(parsed, options, &out);
  // Run writes its events to |out|, which is read only after it returns.
  t.run = simulator.Run(&t.error);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty())
      t.events.push_back(json::parse(line));
  }
  // Checked last and without aborting, so a run that failed still returns the events it produced.
  EXPECT_EQ(t.run, hostsim::kRunFinished) << t.error;
  return t;
}

}  // namespace wintest

#endif  // PELK_TESTS_WINDOWS_HOSTSIM_SESSION_H_
