// Side-by-side timing for the benchmarks: an operation and its reference
// run alternately in one process, and the medians give the ratio.
#ifndef PELK_BENCH_BENCH_TIMER_H_
#define PELK_BENCH_BENCH_TIMER_H_

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Options {
  int repetitions = 15;
  // One repetition of each side lasts at least this long.
  double min_seconds = 0.002;
};

// --repetitions=N and --smoke (one short repetition: does it still run).
inline Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--repetitions=", 14) == 0) {
      options.repetitions = std::max(1, std::atoi(arg + 14));
    } else if (std::strcmp(arg, "--smoke") == 0) {
      options.repetitions = 1;
      options.min_seconds = 0;
    }
  }
  return options;
}

inline double Seconds(const std::function<void()>& op, long iterations) {
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < iterations; ++i)
    op();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
             .count() /
         static_cast<double>(iterations);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Pair {
  double ours;       // seconds per call, median
  double reference;  // seconds per call, median
};

// Times |ours| and |reference| in alternating repetitions.
inline Pair TimePair(const Options& options, const std::function<void()>& ours,
                     const std::function<void()>& reference) {
  ours();
  reference();
  long iterations = 1;
  if (options.min_seconds > 0) {
    const double once = std::max(Seconds(ours, 1), Seconds(reference, 1));
    iterations = std::max(
        1L, static_cast<long>(options.min_seconds / std::max(once, 1e-9)));
  }
  std::vector<double> a, b;
  for (int r = 0; r < options.repetitions; ++r) {
    a.push_back(Seconds(ours, iterations));
    b.push_back(Seconds(reference, iterations));
  }
  return {Median(a), Median(b)};
}

inline std::string SizeName(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0)
    return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " B";
}

// Keeps the compiler from dropping a result.
inline void Keep(const void* p) {
  asm volatile("" : : "r"(p) : "memory");
}

}  // namespace bench

#endif  // PELK_BENCH_BENCH_TIMER_H_
