// The host kit's JSON reader on a large awaited outcome, against nlohmann's
// parser of the same text (a common host's choice, building a tree as ours
// does) and a memcpy of it (the floor of touching every byte), timed in the
// same run. The text is what a page's data gives: an array of records with
// strings (some escaped, some not ASCII), ints, doubles, bools, nulls and a
// nested list. Best of ROUNDS each; prints the times and the ratios.
//   json_parse_bench [MIB] [ROUNDS]     (default: 100 MiB, 5 rounds)
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "pelk_hostkit/await_outcome.h"
#include "pelk_hostkit/json.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string MakeOutcome(size_t bytes) {
  std::string text = "{\"value\":[";
  text.reserve(bytes + 512);
  for (size_t i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " +
            std::to_string(i) +
            " caf\xC3\xA9\",\"note\":\"line one\\nline \\\"two\\\"\","
            "\"price\":" +
            std::to_string(i % 1000) + "." + std::to_string(i % 97) +
            "5,\"ok\":" + (i % 3 ? "true" : "false") +
            ",\"gone\":null,\"tags\":[\"a\",\"bc\",-" + std::to_string(i % 50) +
            ",1.5e-3]}";
  }
  text += "],\"type\":\"array\"}";
  return text;
}

double Best(int rounds, const std::function<bool()>& round) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const Clock::time_point start = Clock::now();
    if (!round()) {
      std::fprintf(stderr, "json_parse_bench: a round failed\n");
      std::exit(1);
    }
    best = std::min(
        best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (mib == 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: json_parse_bench [MIB] [ROUNDS]\n");
    return 2;
  }
  const std::string text = MakeOutcome(mib << 20);

  const double ours = Best(rounds, [&] {
    const pelk_hostkit::JsonParse parse = pelk_hostkit::ParseJson(text);
    return parse.ok && parse.value["value"].size() > 0;
  });
  const double outcome = Best(rounds, [&] {
    const pelk_hostkit::AwaitOutcomeParse parse =
        pelk_hostkit::ParseAwaitOutcome(text);
    return parse.ok && parse.outcome.value.size() > 0;
  });
  const double theirs = Best(rounds, [&] {
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return !parsed.is_discarded() && parsed["value"].size() > 0;
  });
  const double copy = Best(rounds, [&] {
    std::unique_ptr<char[]> held(new char[text.size()]);
    std::memcpy(held.get(), text.data(), text.size());
    volatile char last = held[text.size() - 1];
    return last == '}';
  });

  const double size_mib = static_cast<double>(text.size()) / (1 << 20);
  std::printf("json_parse_bench: %.1f MiB outcome, best of %d\n", size_mib,
              rounds);
  std::printf("  ParseJson          %8.1f ms  %7.1f MiB/s\n", ours * 1e3,
              size_mib / ours);
  std::printf("  ParseAwaitOutcome  %8.1f ms\n", outcome * 1e3);
  std::printf("  nlohmann::parse    %8.1f ms  %7.1f MiB/s\n", theirs * 1e3,
              size_mib / theirs);
  std::printf("  memcpy             %8.1f ms\n", copy * 1e3);
  std::printf("  ratio ParseJson / nlohmann: %.2f, / memcpy: %.1f\n",
              ours / theirs, ours / copy);
  return 0;
}
