// How close the product's hand-off of a large result comes to the least that
// its work can cost. One round: the host (this thread, through the host kit)
// creates a ControlBlock, the renderer side (another thread, the product's
// HandOffResult on a prebuilt UTF-16 text) places the text, and the round
// ends when the host holds the text in memory of its own. The reference does
// the same work by the shortest path: a fast UTF-16 to UTF-8 conversion
// (ICU's u_strToUTF8) into fresh memory and one memcpy of the bytes for the
// host. Both pay for touching their fresh pages. Best of ROUNDS each; prints
// both and the ratio.
//   result_hand_off_bench [MIB] [ROUNDS]     (default: 64 MiB, 5 rounds)
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "evaluate/hand_off_result.h"
#include "pelk_hostkit/control_block.h"

namespace {

using pelk::HandOffResult;

using Clock = std::chrono::steady_clock;

// Mostly ASCII, with a two-byte letter now and then, as page text is.
std::u16string MakeText(size_t units) {
  std::u16string text(units, u'a');
  for (size_t i = 0; i < units; ++i)
    text[i] = i % 61 == 60 ? u'\u00e9' : static_cast<char16_t>(u'a' + i % 26);
  return text;
}

// One hand-off; the seconds until the host held the text, or a negative
// number when the text did not arrive intact in size.
double HandOffRound(const CefString& text, size_t utf8_length) {
  std::string error;
  std::unique_ptr<pelk_hostkit::ControlBlock> block =
      pelk_hostkit::ControlBlock::Create(&error);
  if (!block) {
    std::fprintf(stderr, "result_hand_off_bench: %s\n", error.c_str());
    std::exit(1);
  }
  const Clock::time_point start = Clock::now();
  std::thread renderer([&] { HandOffResult(block->name(), text); });
  while (block->ReadState() != pelk_hostkit::kStateReady) {
  }
  const pelk_hostkit::ResultRead read = block->ReadResult();
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  block->WriteState(0);
  renderer.join();
  return read.text.size() == utf8_length ? seconds : -1;
}

double ReferenceRound(const std::u16string& text, size_t utf8_length) {
  const Clock::time_point start = Clock::now();
  std::unique_ptr<char[]> converted(new char[utf8_length]);
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(converted.get(), static_cast<int32_t>(utf8_length), &written,
              text.data(), static_cast<int32_t>(text.size()), &status);
  std::unique_ptr<char[]> held(new char[utf8_length]);
  std::memcpy(held.get(), converted.get(), utf8_length);
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  // Keep the copy observable.
  if (U_FAILURE(status) || held[utf8_length - 1] == '\0')
    return -1;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (mib == 0 || mib > 1024 || rounds < 1) {
    std::fprintf(stderr, "result_hand_off_bench: [MIB 1-1024] [ROUNDS]\n");
    return 2;
  }
  // About |mib| MiB of UTF-8.
  const std::u16string text = MakeText(mib << 20);
  const CefString cef_text(text);
  int32_t utf8_length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &utf8_length, text.data(),
              static_cast<int32_t>(text.size()), &status);

  double hand_off = 1e9;
  double reference = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const double h = HandOffRound(cef_text, static_cast<size_t>(utf8_length));
    const double r = ReferenceRound(text, static_cast<size_t>(utf8_length));
    if (h < 0 || r < 0) {
      std::fprintf(stderr, "result_hand_off_bench: the text did not arrive\n");
      return 1;
    }
    hand_off = std::min(hand_off, h);
    reference = std::min(reference, r);
  }
  std::printf("result of %d bytes: hand-off %.2f ms, reference (ICU "
              "u_strToUTF8 + memcpy) %.2f ms, ratio %.2f\n",
              utf8_length, hand_off * 1e3, reference * 1e3,
              hand_off / reference);
  return 0;
}
