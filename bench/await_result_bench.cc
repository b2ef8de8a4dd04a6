// A 100 MiB awaited result end to end in real processes: hostsim sends
// "EvaluateJavaScriptAwait" for a value the page already holds (a 50 Mi-unit
// string of two-byte characters; an array of 1 Mi small objects) and times
// its arrival, against a copy of the same number of bytes into fresh memory
// and the SHA-256 that hostsim computes of every shared region before it
// writes the event, both measured in this run. Prints the medians and
// (end to end - SHA-256) / copy.
//   await_result_bench HOSTSIM PELK_SUBPROCESS [ROUNDS [DIVISOR]]
// DIVISOR makes both values that many times smaller (the suite's smoke run).
#include <openssl/sha.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timer.h"

namespace {

using json = nlohmann::json;

struct Case {
  const char* what;
  const char* variable;
};

const Case kCases[] = {
    {"string of U+00E9 (50 Mi units)", "big"},
    {"array of small objects (1 Mi)", "objects"},
};

json Await(const std::string& id, const std::string& script) {
  return {{"message",
           {{"frame", "main"},
            {"name", "EvaluateJavaScriptAwait"},
            {"args", {{{"string", id}}, {{"string", script}}}}}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "await_result_bench: usage: HOSTSIM PELK_SUBPROCESS [ROUNDS "
                 "[DIVISOR]]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int divisor = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
  const std::string page =
      "var big = '\\u00e9'.repeat(50 * 1024 * 1024 / " +
      std::to_string(divisor) +
      ");"
      "var objects = Array.from({length: (1 << 20) / " +
      std::to_string(divisor) +
      "}, (_, i) =>"
      " ({id: i, name: 'n'.repeat(54), ok: true, ratio: i + 0.5}));";
  json steps = json::array();
  for (int r = 0; r < rounds; ++r) {
    for (const Case& c : kCases) {
      steps.push_back(Await("warm", "1"));
      steps.push_back(Await(c.variable, c.variable));
    }
  }
  const json scenario = {
      {"frames",
       {{{"name", "main"}, {"url", "https://bench.test/"}, {"script", page}}}},
      {"steps", steps}};
  const std::string path =
      "/tmp/await_result_bench_" + std::to_string(getpid()) + ".json";
  std::ofstream(path) << scenario.dump();
  const std::string command = std::string(argv[1]) + " --subprocess " +
                              argv[2] + " --timeout 120 " + path;
  FILE* out = popen(command.c_str(), "r");
  if (!out) {
    std::fprintf(stderr, "await_result_bench: cannot start hostsim\n");
    return 1;
  }
  // Per case: arrival minus the event just before the request (the previous
  // step's last), in ms; and the region's size.
  std::vector<std::vector<double>> times(std::size(kCases));
  std::vector<uint64_t> bytes(std::size(kCases), 0);
  double previous = 0;
  size_t arrived = 0;
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, out) > 0) {
    const json event = json::parse(line, nullptr, false);
    if (event.is_discarded())
      continue;
    const double at = event.value("time_ms", 0.0);
    // Shared results arrive in the order of the steps: case 0, 1, 0, 1...
    if (event.value("name", "") == "EvaluateJavaScriptAwaitResult" &&
        event.contains("shared")) {
      const size_t c = arrived++ % std::size(kCases);
      times[c].push_back(at - previous);
      bytes[c] = event["shared"]["bytes"];
    }
    previous = at;
  }
  free(line);
  const int status = pclose(out);
  std::remove(path.c_str());
  if (status != 0 || times[0].empty() || times[1].empty()) {
    std::fprintf(stderr, "await_result_bench: the hostsim run failed\n");
    return 1;
  }
  for (size_t c = 0; c < std::size(kCases); ++c) {
    const size_t size = static_cast<size_t>(bytes[c]);
    std::string source(size, 'x');
    unsigned char digest[SHA256_DIGEST_LENGTH];
    const bench::Options options{std::max(3, rounds), 0};
    const bench::Pair pair = bench::TimePair(
        options,
        [&] {
          SHA256(reinterpret_cast<const unsigned char*>(source.data()), size,
                 digest);
          bench::Keep(digest);
        },
        [&] {
          char* to = static_cast<char*>(std::malloc(size));
          std::memcpy(to, source.data(), size);
          bench::Keep(to);
          std::free(to);
        });
    const double e2e = bench::Median(times[c]);
    std::printf(
        "%-32s %7.1f MiB  end to end %8.1f ms  sha256 %7.1f ms  copy %6.1f ms"
        "  (end to end - sha256) / copy %5.2f\n",
        kCases[c].what, static_cast<double>(size) / (1 << 20), e2e,
        pair.ours * 1e3, pair.reference * 1e3,
        (e2e - pair.ours * 1e3) / (pair.reference * 1e3));
  }
  return 0;
}
