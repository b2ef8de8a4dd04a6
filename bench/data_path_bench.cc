// The script bridge's data paths against references measured in the same
// run: the product's Base64 encoder against OpenSSL's EVP_EncodeBlock, the runtime's
// string conversions against ICU's, and a synchronous call's prompt script
// (record, Base64, script) against one memcpy of its Base64 size. Each line
// gives a ratio and the goal it is held to.
#include <openssl/evp.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timer.h"
#include "bridge/base64.h"
#include "bridge/base64_writer.h"
#include "bridge/prompt_script.h"
#include "include/internal/cef_string_types.h"
#include "tests/product/fake_cef.h"
#include "tests/product/whole_buffers.h"
#include "text/utf16_to_utf8.h"

namespace {

using pelk::WriteBase64;
using pelk::Base64EncodedLength;
using pelk::PromptScript;
using pelk::Base64Writer;
using pelk::WriteUtf8;

std::vector<uint8_t> RandomBytes(size_t size) {
  std::mt19937_64 random(size);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>(random());
  return bytes;
}

void Base64Figures(const bench::Options& options) {
  std::printf(
      "Base64Writer against EVP_EncodeBlock (throughput ratio, goal >= 1.5)\n");
  for (size_t size : {size_t{64} << 10, size_t{256} << 10, size_t{1} << 20,
                      size_t{4} << 20, size_t{16} << 20}) {
    const std::vector<uint8_t> input = RandomBytes(size);
    // Both write into a buffer made once (OpenSSL's with a NUL after it).
    std::vector<char> text(Base64EncodedLength(size));
    std::vector<unsigned char> out(Base64EncodedLength(size) + 1);
    const bench::Pair t = bench::TimePair(
        options,
        [&] {
          WriteBase64(input.data(), input.size(), text.data());
          bench::Keep(text.data());
        },
        [&] {
          EVP_EncodeBlock(out.data(), input.data(), static_cast<int>(size));
          bench::Keep(out.data());
        });
    std::printf("  %-8s ours %6.2f GB/s  OpenSSL %6.2f GB/s  ratio %5.2f\n",
                bench::SizeName(size).c_str(), size / t.ours / 1e9,
                size / t.reference / 1e9, t.reference / t.ours);
  }
}

// Texts of |units| UTF-16 units: ASCII, Latin with accents, CJK, and a mix
// with surrogate pairs.
std::u16string Text(const char* kind, size_t units) {
  std::mt19937 random(static_cast<unsigned>(units));
  std::u16string text;
  text.reserve(units + 1);
  const std::string k = kind;
  while (text.size() < units) {
    const unsigned r = random();
    if (k == "ascii") {
      text.push_back(static_cast<char16_t>(' ' + r % 95));
    } else if (k == "latin") {
      text.push_back(r % 5 == 0 ? static_cast<char16_t>(0xE0 + r % 32)
                                : static_cast<char16_t>('a' + r % 26));
    } else if (k == "cjk") {
      text.push_back(static_cast<char16_t>(0x4E00 + r % 0x5000));
    } else {
      if (r % 8 == 0 && text.size() + 2 <= units) {
        text.push_back(static_cast<char16_t>(0xD83D));
        text.push_back(static_cast<char16_t>(0xDE00 + r % 64));
      } else {
        text.push_back(static_cast<char16_t>('a' + r % 26));
      }
    }
  }
  return text;
}

void ConversionFigures(const bench::Options& options) {
  std::printf(
      "String conversions against ICU 72 (time ratio ours/ICU, goal <= 1)\n");
  const size_t units = size_t{1} << 20;
  for (const char* kind : {"ascii", "latin", "cjk", "emoji"}) {
    const std::u16string text = Text(kind, units);
    const auto* utext = reinterpret_cast<const UChar*>(text.data());
    const int32_t ulength = static_cast<int32_t>(text.size());
    // ICU as a caller would use it for the same job: measure, allocate the
    // exact size, convert.
    auto icu_to_utf8 = [&] {
      UErrorCode status = U_ZERO_ERROR;
      int32_t length = 0, substitutions = 0;
      u_strToUTF8WithSub(nullptr, 0, &length, utext, ulength, 0xFFFD,
                         &substitutions, &status);
      status = U_ZERO_ERROR;
      char* out = static_cast<char*>(std::malloc(length + 1));
      u_strToUTF8WithSub(out, length + 1, &length, utext, ulength, 0xFFFD,
                         &substitutions, &status);
      bench::Keep(out);
      std::free(out);
    };
    const bench::Pair to8 = bench::TimePair(
        options,
        [&] {
          cef_string_utf8_t out = {nullptr, 0, nullptr};
          cef_string_utf16_to_utf8(text.data(), text.size(), &out);
          bench::Keep(out.str);
          cef_string_utf8_clear(&out);
        },
        icu_to_utf8);

    cef_string_utf8_t utf8 = {nullptr, 0, nullptr};
    cef_string_utf16_to_utf8(text.data(), text.size(), &utf8);
    const int32_t length8 = static_cast<int32_t>(utf8.length);
    const bench::Pair to16 = bench::TimePair(
        options,
        [&] {
          cef_string_utf16_t out = {nullptr, 0, nullptr};
          cef_string_utf8_to_utf16(utf8.str, utf8.length, &out);
          bench::Keep(out.str);
          cef_string_utf16_clear(&out);
        },
        [&] {
          UErrorCode status = U_ZERO_ERROR;
          int32_t length = 0, substitutions = 0;
          u_strFromUTF8WithSub(nullptr, 0, &length, utf8.str, length8, 0xFFFD,
                               &substitutions, &status);
          status = U_ZERO_ERROR;
          auto* out =
              static_cast<UChar*>(std::malloc((length + 1) * sizeof(UChar)));
          u_strFromUTF8WithSub(out, length + 1, &length, utf8.str, length8,
                               0xFFFD, &substitutions, &status);
          bench::Keep(out);
          std::free(out);
        });
    cef_string_utf8_clear(&utf8);
    std::printf(
        "  %-6s 1 Mi units  UTF-16->UTF-8 %6.2f ms (ICU %6.2f) ratio %4.2f"
        "   UTF-8->UTF-16 %6.2f ms (ICU %6.2f) ratio %4.2f\n",
        kind, to8.ours * 1e3, to8.reference * 1e3, to8.ours / to8.reference,
        to16.ours * 1e3, to16.reference * 1e3, to16.ours / to16.reference);
  }
}

// The URL of the frame whose prompt runs, in UTF-16 units.
constexpr size_t kUrlLength = 20;

void PromptScriptFigures(const bench::Options& options) {
  std::printf(
      "executeInPelkSync's record + Base64 + script against one memcpy of "
      "the Base64 size (time ratio, goal <= 4 for each text)\n");
  for (const char* kind : {"ascii", "latin", "cjk"}) {
    const CefV8ValueList arguments = {
        FakeV8Value::String(Text(kind, size_t{1} << 20))};
    PromptScript probe;
    probe.Build(arguments, kUrlLength);
    const size_t base64_size = (probe.record_size() + 2) / 3 * 4;
    std::vector<char> from(base64_size, 'A'), to(base64_size);
    auto copy = [&] {
      std::memcpy(to.data(), from.data(), base64_size);
      bench::Keep(to.data());
    };
    const bench::Pair t = bench::TimePair(
        options,
        [&] {
          PromptScript script;
          script.Build(arguments, kUrlLength);
          bench::Keep(script.data());
        },
        copy);
    // CEF's part: the UTF-16 copy of the string that GetStringValue hands
    // out (CEF copies there too).
    const bench::Pair value = bench::TimePair(
        options,
        [&] {
          const CefString text = arguments[0]->GetStringValue();
          bench::Keep(text.c_str());
        },
        copy);
    const double own = t.ours - value.ours;
    std::printf(
        "  1 Mi-unit %-5s string: script %7.1f us, memcpy of %.2f MiB %6.1f "
        "us, ratio %5.2f; less GetStringValue (%5.1f us): %5.2f\n",
        kind, t.ours * 1e6, base64_size / 1048576.0, t.reference * 1e6,
        t.ours / t.reference, value.ours * 1e6, own / t.reference);
    // The two passes that any such script needs, each alone into a warm
    // buffer: the text's UTF-8 form, and Base64 of that many bytes as
    // UTF-16 script text.
    const CefString text = arguments[0]->GetStringValue();
    std::vector<uint8_t> utf8(3 * text.length() + 64);
    std::vector<char16_t> script(base64_size + 64);
    const bench::Pair convert = bench::TimePair(
        options,
        [&] {
          WriteUtf8(text.c_str(), text.length(), utf8.data());
          bench::Keep(utf8.data());
        },
        copy);
    const bench::Pair encode = bench::TimePair(
        options,
        [&] {
          Base64Writer<char16_t> writer(script.data());
          writer.Write(utf8.data(), probe.record_size());
          bench::Keep(writer.Finish());
        },
        copy);
    std::printf(
        "    its two passes alone, warm: UTF-8 %6.1f us (%4.2f), Base64 as "
        "UTF-16 %6.1f us (%4.2f): %4.2f together\n",
        convert.ours * 1e6, convert.ours / convert.reference,
        encode.ours * 1e6, encode.ours / encode.reference,
        convert.ours / convert.reference + encode.ours / encode.reference);
  }
}

// A field of /proc/self/status in KiB.
long StatusKib(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long value = -1;
  const size_t length = std::strlen(field);
  while (status && std::fgets(line, sizeof(line), status)) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':')
      value = std::atol(line + length + 1);
  }
  if (status)
    std::fclose(status);
  return value;
}

// The peak while the product builds a script: what the record, the Base64
// text and the script buffer take at their worst, with CEF's copy of the
// string (GetStringValue). The engine's and the channel's copies are in
// sync_call_memory's figure.
void PromptScriptMemoryFigures() {
  std::printf(
      "Peak extra memory of building the prompt script against the "
      "string's UTF-8 size (the product's part of the goal <= 8)\n");
  // 40 MiB is about the largest call that Chromium's message limit lets
  // through.
  for (size_t mib : {16, 40}) {
    const CefV8ValueList arguments = {
        FakeV8Value::String(std::u16string(mib << 20, u'x'))};
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear || std::fputs("5", clear) < 0 || std::fclose(clear) != 0) {
      std::printf("  (no figure: /proc/self/clear_refs cannot be written)\n");
      return;
    }
    const long base = StatusKib("VmRSS");
    size_t held;
    {
      PromptScript script;
      script.Build(arguments, kUrlLength);
      held = script.length() * sizeof(char16_t);
    }
    const long peak = StatusKib("VmHWM");
    const double extra = (peak - base) / 1024.0;
    std::printf(
        "  %3zu MiB string: +%.0f MiB at the peak, ratio %.2f; the "
        "script alone (held through Eval) %.2f\n",
        mib, extra, extra / static_cast<double>(mib),
        held / static_cast<double>(mib << 20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  std::printf("%d repetitions, medians\n", options.repetitions);
  Base64Figures(options);
  ConversionFigures(options);
  PromptScriptFigures(options);
  if (options.min_seconds > 0)
    PromptScriptMemoryFigures();
  return 0;
}
