#include "bridge/prompt_script.h"

#include <cstdint>
#include <new>

#include "bridge/argument_record.h"
#include "bridge/base64.h"
#include "bridge/base64_writer.h"

namespace {

constexpr char kPromptPrefix[] = "prompt('type=executeInPelkSync;data=";
constexpr char kPromptSuffix[] = "')";
constexpr size_t kPrefixLength = sizeof(kPromptPrefix) - 1;
constexpr size_t kSuffixLength = sizeof(kPromptSuffix) - 1;

char16_t* PutAscii(char16_t* out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    *out++ = static_cast<char16_t>(text[i]);
  return out;
}

}  // namespace

bool PromptScript::Build(const CefV8ValueList& arguments) {
  units_.reset();
  length_ = 0;
  ArgumentRecordSource record;
  if (!record.Read(arguments))
    return false;
  // A record is at least its header, so a zero length means an overflow.
  const size_t data_length = Base64EncodedLength(record.size());
  if (data_length == 0 ||
      data_length > SIZE_MAX - kPrefixLength - kSuffixLength)
    return false;
  // The script's final length, known before its buffer (the largest one)
  // is made.
  const size_t length = kPrefixLength + data_length + kSuffixLength;
  // Uninitialised: every unit is written exactly once below.
  std::unique_ptr<char16_t[]> units(new (std::nothrow) char16_t[length]);
  if (!units)
    return false;
  Base64Writer data(PutAscii(units.get(), kPromptPrefix, kPrefixLength));
  record.WriteTo(
      [&data](const uint8_t* bytes, size_t size) { data.Write(bytes, size); });
  PutAscii(data.Finish(), kPromptSuffix, kSuffixLength);
  units_ = std::move(units);
  length_ = length;
  return true;
}

CefString PromptScript::Text() const {
  return CefString(units_.get(), length_, /*copy=*/false);
}
