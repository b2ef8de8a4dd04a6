// A large evaluation result end to end, as a host sees it: from sending
// "EvaluateJavaScript" to a renderer (pelk_subprocess on the stand-in) until
// the host holds a copy of the text, through the host kit. The reference,
// measured in the same run: converting the same text from UTF-16 to UTF-8
// with ICU into fresh memory and one memcpy of the bytes. Prints both
// medians and their ratio.
//   evaluation_result_bench PELK_SUBPROCESS [MIB] [ROUNDS]
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_timer.h"
#include "cefsim/host/sub_process.h"
#include "pelk_hostkit/evaluation_request.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(60);

// Handles the renderer's messages until a Pong with |sequence|.
bool Settle(cefsim::SubProcess& renderer, uint32_t sequence) {
  if (!renderer.Send(cefsim::PingMsg{sequence}))
    return false;
  for (;;) {
    auto m = renderer.Receive(std::chrono::duration_cast<std::chrono::milliseconds>(kWait));
    if (!m)
      return false;
    if (auto* pong = std::get_if<cefsim::PongMsg>(&*m))
      if (pong->sequence == sequence)
        return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "evaluation_result_bench: usage: PELK_SUBPROCESS [MIB] [ROUNDS]\n");
    return 2;
  }
  const size_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const size_t units = mib * 1024 * 1024;

  std::string error;
  // The renderer opens the host's shared memory: no sandbox, as for a host
  // that sets no_sandbox.
  auto renderer = cefsim::SubProcess::Launch(
      argv[1], {"--type=renderer", "--no-sandbox"}, &error);
  if (!renderer) {
    std::fprintf(stderr, "evaluation_result_bench: %s\n", error.c_str());
    return 1;
  }
  renderer->Send(cefsim::CreateBrowserMsg{1});
  // The page holds the text: the request returns it, nothing is computed.
  const std::u16string script =
      u"var big = 'abcd\u00e9fgh'.repeat(" + [&] {
        std::u16string n;
        for (char c : std::to_string(units / 8)) n.push_back(c);
        return n;
      }() + u");";
  renderer->Send(cefsim::LoadDocumentMsg{1, u"main", u"", u"https://app.test/",
                                         script, false});
  if (!Settle(*renderer, 1)) {
    std::fprintf(stderr, "evaluation_result_bench: the renderer did not start\n");
    return 1;
  }

  // The same text on the reference's side.
  std::u16string text;
  text.reserve(units);
  for (size_t i = 0; i < units / 8; ++i)
    text += u"abcd\u00e9fgh";
  int32_t utf8_length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &utf8_length, text.data(),
              static_cast<int32_t>(text.size()), &status);

  std::vector<double> ours, placed, reference;
  for (int round = 0; round < rounds; ++round) {
    auto request = pelk_hostkit::EvaluationRequest::Create(&error);
    if (!request) {
      std::fprintf(stderr, "evaluation_result_bench: %s\n", error.c_str());
      return 1;
    }
    std::u16string block;
    for (char c : request->control_block_name()) block.push_back(c);
    const auto start = Clock::now();
    renderer->Send(cefsim::ProcessMessageMsg{
        1, u"main", u"EvaluateJavaScript", {block, std::u16string(u"big")}});
    if (request->Wait(kWait) != pelk_hostkit::EvaluationRequest::Status::kReady) {
      std::fprintf(stderr, "evaluation_result_bench: no result\n");
      return 1;
    }
    // In place (valid until the acknowledgement), then as a copy of its own.
    const std::string_view in_place = request->text();
    const double in_place_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (in_place.size() != static_cast<size_t>(utf8_length))
      return 1;
    const std::string held = request->CopyText();
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    placed.push_back(in_place_ms);
    request->Acknowledge();
    if (held.size() != static_cast<size_t>(utf8_length)) {
      std::fprintf(stderr, "evaluation_result_bench: %zu bytes, not %d\n",
                   held.size(), utf8_length);
      return 1;
    }
    ours.push_back(ms);
    Settle(*renderer, 100 + round);

    const auto ref_start = Clock::now();
    std::unique_ptr<char[]> converted(new char[utf8_length]);
    status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strToUTF8(converted.get(), utf8_length, &written, text.data(),
                static_cast<int32_t>(text.size()), &status);
    std::unique_ptr<char[]> copy(new char[utf8_length]);
    std::memcpy(copy.get(), converted.get(), utf8_length);
    reference.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - ref_start).count());
    if (U_FAILURE(status) || copy[utf8_length - 1] != held.back())
      return 1;
  }
  renderer->Send(cefsim::ExitMsg{0});
  renderer->WaitForExit(std::chrono::seconds(10));

  const double o = bench::Median(ours);
  const double p = bench::Median(placed);
  const double r = bench::Median(reference);
  std::printf("evaluation result of %d bytes (%zu Mi UTF-16 units), %d rounds\n",
              utf8_length, mib, rounds);
  std::printf("  request sent -> host holds a copy:      p50 %8.2f ms\n", o);
  std::printf("  request sent -> host holds it in place: p50 %8.2f ms\n", p);
  std::printf("  ICU UTF-16->UTF-8 + memcpy (reference): p50 %8.2f ms\n", r);
  std::printf("  ratio with the copy:                    %.2f (goal <= 3)\n", o / r);
  std::printf("  ratio in place:                         %.2f (goal <= 3)\n", p / r);
  return 0;
}
