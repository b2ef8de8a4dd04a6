// hostsim answering many async calls: a page of the stand-in's test
// application sends N calls in one script; hostsim answers them all, once
// with a delay of its own for each (0 to 49 ms, so that they go out of the
// order they came in), once with no delay, in order. Both runs are timed
// end to end (start to exit); the ratio, after taking off the longest
// delay, is what scheduling the delayed replies costs.
//   async_calls_bench HOSTSIM TESTAPP [CALLS] [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kLongestDelayMs = 49;

std::string Scenario(int calls, bool delayed) {
  std::string rules = "[";
  for (int bucket = 0; bucket < 50; ++bucket) {
    const int delay = delayed ? (bucket * 37) % (kLongestDelayMs + 1) : 0;
    rules += (bucket ? "," : "") + std::string("{\"match\":{\"args\":[") +
             std::to_string(bucket) + "]},\"answer\":" + std::to_string(bucket) +
             ",\"delay_ms\":" + std::to_string(delay) + "}";
  }
  rules += "]";
  return "{\"async_calls\":true,\"frames\":[{\"name\":\"main\",\"url\":"
         "\"https://app.test/\",\"script\":\"for (let i = 1; i <= " +
         std::to_string(calls) +
         "; i++) sendValues('executeInPelkAsync', i, (i * 13) % 50);\"}],"
         "\"async_rules\":" + rules + ",\"steps\":[{\"wait\":{\"ms\":1}}]}";
}

double RunMs(const std::string& hostsim, const std::string& testapp,
             const std::string& path) {
  const std::string command = "'" + hostsim + "' --subprocess '" + testapp +
                              "' '" + path + "' >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const std::chrono::duration<double, std::milli> took =
      std::chrono::steady_clock::now() - start;
  if (status != 0) {
    std::fprintf(stderr, "async_calls_bench: hostsim failed on %s\n",
                 path.c_str());
    std::exit(1);
  }
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: async_calls_bench HOSTSIM TESTAPP [CALLS] [ROUNDS]\n");
    return 2;
  }
  const int calls = argc > 3 ? std::atoi(argv[3]) : 10000;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
  const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  const std::string delayed = dir + "/async_calls_bench_delayed.json";
  const std::string in_order = dir + "/async_calls_bench_in_order.json";
  std::ofstream(delayed) << Scenario(calls, true);
  std::ofstream(in_order) << Scenario(calls, false);
  double best_delayed = 1e300, best_in_order = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const double d = RunMs(argv[1], argv[2], delayed) - kLongestDelayMs;
    const double r = RunMs(argv[1], argv[2], in_order);
    if (d < best_delayed) best_delayed = d;
    if (r < best_in_order) best_in_order = r;
  }
  std::remove(delayed.c_str());
  std::remove(in_order.c_str());
  std::printf("%d async calls: delayed, out of order %.1f ms (less the %d ms "
              "delay); at once, in order %.1f ms; ratio %.2f\n",
              calls, best_delayed, kLongestDelayMs, best_in_order,
              best_delayed / best_in_order);
  return 0;
}
