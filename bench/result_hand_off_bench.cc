// How close the product's hand-off of a large result comes to the least that
// its work can cost. One round: the host (this thread, through the host kit)
// creates a ControlBlock, the renderer side (another thread, the product's
// HandOffResult on a prebuilt UTF-16 text) places the text, and the round
// ends when the host holds the text in memory of its own. The reference does
// the same work by the shortest path: a fast UTF-16 to UTF-8 conversion
// (ICU's u_strToUTF8) into fresh memory and one memcpy of the bytes for the
// host. Both pay for touching their fresh pages. Best of ROUNDS each; prints
// both and the ratio.
//
// Then the renderer's own part of the hand-off (the text's UTF-8 length, the
// ResultBlock made at that size, the text written into it) for ASCII, a
// Latin-1 mix and CJK text of the same number of units, against its floor:
// one WriteUtf8 pass into a fresh block of a size known beforehand.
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
#include "platform/shared_memory.h"
#include "text/utf16_to_utf8.h"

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

// Texts of |units| units for the renderer's part: ASCII, one Latin-1
// letter in five, CJK.
std::u16string KindText(const char* kind, size_t units) {
  std::u16string text(units, u'a');
  const std::string k = kind;
  uint32_t r = 12345;
  for (size_t i = 0; i < units; ++i) {
    r = r * 1103515245 + 12345;
    const uint32_t pick = r >> 16;
    if (k == "ascii")
      text[i] = static_cast<char16_t>(' ' + pick % 95);
    else if (k == "latin")
      text[i] = static_cast<char16_t>(pick % 5 == 0 ? 0xE0 + pick % 32
                                                    : 'a' + pick % 26);
    else
      text[i] = static_cast<char16_t>(0x4E00 + pick % 0x5000);
  }
  return text;
}

// One fresh block of |size| bytes with |text| written into it; the seconds
// that took (with the length pass first when |count| is set), or a negative
// number when the block could not be made.
double BlockRound(const std::u16string& text, size_t size, bool count) {
  const Clock::time_point start = Clock::now();
  const size_t length = count ? pelk::Utf8Length(text.data(), text.size()) : size;
  pelk::SharedMemory::CreateResult result;
  pelk::SharedMemory block = pelk::SharedMemory::Create(
      pelk::ResultBlock::Name(static_cast<uint32_t>(start.time_since_epoch().count())),
      length, &result);
  if (!block.is_open() || !block.Map(length))
    return -1;
  pelk::WriteUtf8(text.data(), text.size(), block.view());
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  return block.view()[length - 1] != 0 ? seconds : -1;
}

bool RendererPartFigures(size_t units, int rounds) {
  std::printf("the renderer's part (length, block, conversion) against one "
              "WriteUtf8 pass into a fresh block (goal <= 1.2)\n");
  for (const char* kind : {"ascii", "latin", "cjk"}) {
    const std::u16string text = KindText(kind, units);
    const size_t size = pelk::Utf8Length(text.data(), text.size());
    double ours = 1e9;
    double floor = 1e9;
    for (int i = 0; i < rounds; ++i) {
      // In turns, so that neither always comes second.
      const double first = BlockRound(text, size, /*count=*/i % 2 == 0);
      const double second = BlockRound(text, size, /*count=*/i % 2 != 0);
      const double o = i % 2 == 0 ? first : second;
      const double f = i % 2 == 0 ? second : first;
      if (o < 0 || f < 0)
        return false;
      ours = std::min(ours, o);
      floor = std::min(floor, f);
    }
    std::printf("  %-5s %zu units, %zu bytes: %.2f ms, floor %.2f ms, ratio "
                "%.2f\n",
                kind, units, size, ours * 1e3, floor * 1e3, ours / floor);
  }
  return true;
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
  if (!RendererPartFigures(mib << 20, rounds)) {
    std::fprintf(stderr, "result_hand_off_bench: no ResultBlock\n");
    return 1;
  }
  return 0;
}
