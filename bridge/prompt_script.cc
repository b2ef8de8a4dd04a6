#include "bridge/prompt_script.h"

#include <cstdint>
#include <new>

#include "bridge/argument_record.h"
#include "bridge/base64.h"
#include "bridge/base64_writer.h"
#include "bridge/prompt_limit.h"
#include "hostkit/include/pelk_hostkit/wire_format.h"

namespace {

// The prompt call around the wire format's prompt text.
constexpr char kPromptCall[] = "prompt('";
constexpr size_t kPromptCallLength = sizeof(kPromptCall) - 1;
constexpr char kPromptSuffix[] = "')";
constexpr size_t kPrefixLength =
    kPromptCallLength + pelk_wire::kSyncPromptPrefixLength;
constexpr size_t kSuffixLength = sizeof(kPromptSuffix) - 1;

char16_t* PutAscii(char16_t* out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    *out++ = static_cast<char16_t>(text[i]);
  return out;
}

// The script's units, or nothing when the record cannot be built. The
// record's UTF-8 copies of the strings are gone when it returns.
std::unique_ptr<char16_t[]> WriteScript(const CefV8ValueList& arguments,
                                        size_t* length) {
  // A record whose script V8 could not hold is refused while it is read.
  ArgumentRecordSource record;
  if (!record.Read(arguments, MaxPromptRecordSize(kPrefixLength + kSuffixLength)))
    return nullptr;
  // A record is at least its header, so a zero length means an overflow.
  const size_t data_length = Base64EncodedLength(record.size());
  if (data_length == 0 ||
      data_length > SIZE_MAX - kPrefixLength - kSuffixLength)
    return nullptr;
  // The script's final length, known before its buffer (the largest one)
  // is made.
  *length = kPrefixLength + data_length + kSuffixLength;
  // Uninitialised: every unit is written exactly once below.
  std::unique_ptr<char16_t[]> units(new (std::nothrow) char16_t[*length]);
  if (!units)
    return nullptr;
  Base64Writer data(PutAscii(PutAscii(units.get(), kPromptCall, kPromptCallLength),
                             pelk_wire::kSyncPromptPrefix,
                             pelk_wire::kSyncPromptPrefixLength));
  record.WriteTo(
      [&data](const uint8_t* bytes, size_t size) { data.Write(bytes, size); });
  PutAscii(data.Finish(), kPromptSuffix, kSuffixLength);
  return units;
}

}  // namespace

bool PromptScript::Build(const CefV8ValueList& arguments) {
  text_.reset();
  units_.reset();
  size_t length = 0;
  units_ = WriteScript(arguments, &length);
  if (!units_)
    return false;
  text_.emplace(units_.get(), length, /*copy=*/false);
  return true;
}
