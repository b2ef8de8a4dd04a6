// A shared-memory process message of 100 MiB to a test renderer
// (cefsim_testapp's "SharedEcho") and the renderer's copy back, as a host
// sees it: the region made and filled, sent, copied by the renderer into a
// region of its own, sent back and read. The reference, measured in the same
// run: the copies alone, into fresh memory (what any round trip of the bytes
// costs). The ratio shows that the channel adds nearly nothing: the bytes
// never pass through it.
//   shared_message_bench CEFSIM_TESTAPP [MIB] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cefsim/host/sub_process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::unique_ptr<cefsim::SubProcess> Start(const char* program) {
  std::string error;
  auto renderer = cefsim::SubProcess::Launch(
      program, {"--type=renderer", "--no-sandbox"}, &error);
  if (!renderer) {
    std::fprintf(stderr, "shared_message_bench: %s\n", error.c_str());
    return nullptr;
  }
  renderer->Send(cefsim::CreateBrowserMsg{1});
  renderer->Send(cefsim::LoadDocumentMsg{1, u"main", u"", u"https://app.test/",
                                         u"", false});
  return renderer;
}

// One round; milliseconds, or a negative on failure.
double Shared(cefsim::SubProcess& renderer, const std::vector<char>& source) {
  const auto start = Clock::now();
  auto region = cefsim::SharedRegion::Create(source.size());
  if (!region) return -1;
  std::memcpy(region->memory(), source.data(), source.size());
  if (!renderer.Send(cefsim::SharedProcessMessageMsg{1, u"main", u"SharedEcho",
                                                     std::move(region)}))
    return -1;
  for (;;) {
    auto m = renderer.Receive(std::chrono::milliseconds(30000));
    if (!m) return -1;
    auto* echo = std::get_if<cefsim::SharedFrameMessageMsg>(&*m);
    if (!echo) continue;
    // Read it as a host would.
    volatile unsigned sum = 0;
    for (size_t i = 0; i < echo->region->size(); i += 4096)
      sum = sum + echo->region->memory()[i];
    const bool same = std::memcmp(echo->region->memory() + source.size() - 64,
                                  source.data() + source.size() - 64, 64) == 0;
    return same ? Ms(Clock::now() - start) : -1;
  }
}

// The same bytes copied twice into fresh memory, and read.
double Copies(const std::vector<char>& source) {
  const auto start = Clock::now();
  std::unique_ptr<char[]> first(new char[source.size()]);
  std::memcpy(first.get(), source.data(), source.size());
  std::unique_ptr<char[]> second(new char[source.size()]);
  std::memcpy(second.get(), first.get(), source.size());
  volatile unsigned sum = 0;
  for (size_t i = 0; i < source.size(); i += 4096)
    sum = sum + static_cast<unsigned char>(second[i]);
  return Ms(Clock::now() - start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shared_message_bench CEFSIM_TESTAPP [MIB] "
                         "[ROUNDS]\n");
    return 2;
  }
  const size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  auto renderer = Start(argv[1]);
  if (!renderer || mib == 0 || rounds <= 0) return 1;
  std::vector<char> source(mib << 20);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<char>(i % 251);
  std::vector<double> shared, copies;
  for (int r = 0; r < rounds; ++r) {
    const double s = Shared(*renderer, source);
    if (s < 0) {
      std::fprintf(stderr, "shared_message_bench: round %d failed\n", r);
      return 1;
    }
    shared.push_back(s);
    copies.push_back(Copies(source));
  }
  const double a = Median(shared), b = Median(copies);
  std::printf("%zu MiB shared message there and back: %.1f ms; two copies "
              "into fresh memory: %.1f ms; ratio %.2f\n",
              mib, a, b, a / b);
  renderer->Send(cefsim::ExitMsg{0});
  renderer->WaitForExit(std::chrono::milliseconds(5000));
  return 0;
}
