// hostsim [--subprocess PATH] [--timeout SECONDS] [--stable]
//         [--max-string BYTES] SCENARIO.json
// Plays the host's browser process for one sub-process; the transcript goes
// to standard output, one JSON object per line. Exit codes: 0 finished,
// 1 the run failed, 2 bad input, 3 an expectation failed.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/hostsim/executable_dir.h"
#include "tools/hostsim/host_simulator.h"
#include "tools/hostsim/scenario.h"

namespace {

constexpr char kUsage[] =
    "usage: hostsim [--subprocess PATH] [--timeout SECONDS] [--stable] "
    "[--max-string BYTES] SCENARIO.json";

// The bounds of the numeric options, given in their refusals. A wait of
// more than a day is a hang, not a slow page; and a day, in the
// steady clock's nanoseconds, leaves every deadline far from overflowing.
constexpr double kMaxTimeoutSeconds = 86400;
// Kept as text so that the length limit in ParseBytes and the refusal message share one source.
constexpr char kMaxStringDigits[] = "999999999999";

// Returns the exit code, so that main can report and leave in one statement.
int BadInput(const std::string& message) {
  std::cerr << "hostsim: " << message << std::endl;
  return hostsim::kBadInput;
}

// The whole text must be a number, so "5s" is refused, as are "nan" and "inf", which strtod
// accepts. Rounding up keeps a tiny timeout from becoming zero: 0.0001 gives 1 ms. |out| is
// untouched on refusal.
bool ParseSeconds(const std::string& text, std::chrono::milliseconds* out) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(seconds) ||
      seconds <= 0 || seconds > kMaxTimeoutSeconds)
    return false;
  *out = std::chrono::milliseconds(
      static_cast<long long>(std::ceil(seconds * 1000)));
  return true;
}

bool ParseBytes(const std::string& text, size_t* out) {
  // sizeof counts the terminating zero, so 13 or more characters are refused and 12 digits pass.
  // This keeps stoull from overflowing, and the digit test keeps out signs and blanks, which it
  // would accept.
  if (text.empty() || text.size() >= sizeof(kMaxStringDigits) ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *out = static_cast<size_t>(std::stoull(text));
  return true;
}

// Each line of |text| on standard error, as hostsim's own.
void Report(const std::string& text) {
  size_t start = 0;
  // The test includes the end of the text, so that an empty text still prints one prefixed line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::cerr << "hostsim: " << text.substr(start, end - start) << '\n';
    start = end + 1;
  }
  std::cerr.flush();
}

size_t CountExpectations(const hostsim::Scenario& scenario) {
  size_t count = scenario.expectations.size();
  for (const auto& step : scenario.step_expectations) count += step.size();
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  hostsim::RunOptions options;
  // Set before the options are read, so that --subprocess replaces it.
  options.subprocess = hostsim::DefaultSubprocess();
  std::string scenario_path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    // Splits "--timeout=5" into |arg| "--timeout" and |value| "5". "--timeout=" counts as having a
    // value, an empty one, so the next argument is not consumed and the empty value is refused
    // below.
    const bool has_value = [&] {
      for (const char* option : {"--subprocess", "--timeout", "--max-string"}) {
        const std::string prefix = std::string(option) + "=";
        if (arg.rfind(prefix, 0) == 0) {
          value = arg.substr(prefix.size());
          arg = option;
          return true;
        }
      }
      return false;
    }();
    if (arg == "--stable") {
      options.stable = true;
    } else if (arg == "--subprocess" || arg == "--timeout" ||
               arg == "--max-string") {
      if (!has_value) {
        if (i + 1 >= argc) return BadInput(arg + " needs a value; " + kUsage);
        // The next argument is taken whatever it looks like, even with a leading dash.
        value = argv[++i];
      }
      if (arg == "--subprocess") {
        if (value.empty()) return BadInput("--subprocess needs a path");
        options.subprocess = value;
      } else if (arg == "--max-string") {
        if (!ParseBytes(value, &options.max_string))
          return BadInput("--max-string needs a whole number of bytes from "
                          "0 (no bound) to " + std::string(kMaxStringDigits) +
                          ", not '" + value + "'");
      } else if (!ParseSeconds(value, &options.timeout)) {
        return BadInput("--timeout needs a number of seconds above 0 and at "
                        "most " + std::to_string(static_cast<long>(kMaxTimeoutSeconds)) +
                        " (one day), not '" + value + "'");
      }
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << std::endl;
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return BadInput("unknown option " + arg + "; " + kUsage);
    } else if (!scenario_path.empty()) {
      return BadInput("more than one scenario given; " + std::string(kUsage));
    } else {
      // A lone "-" gets here too, since the option test above wants more than one character.
      scenario_path = arg;
    }
  }
  if (scenario_path.empty()) return BadInput(std::string("no scenario; ") + kUsage);

  hostsim::Scenario scenario;
  std::string error;
  if (!hostsim::LoadScenario(scenario_path, &scenario, &error))
    return BadInput(error);

  // Comes before the transcript's first output: once a standard stream has been used, the effect
  // of this call is implementation-defined.
  std::ios::sync_with_stdio(false);
  hostsim::HostSimulator simulator(scenario, options, &std::cout);
  const int code = simulator.Run(&error);
  // Flushed before anything is reported on standard error, so that the transcript is out ahead of
  // the verdict.
  std::cout.flush();
  if (code != hostsim::kRunFinished) {
    Report(error);
  } else {
    Report("scenario passed: " + std::to_string(scenario.steps.size()) +
           " steps, " + std::to_string(CountExpectations(scenario)) +
           " expectations");
  }
  return code;
}
