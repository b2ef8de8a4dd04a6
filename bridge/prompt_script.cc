#include "bridge/prompt_script.h"

#include <new>

#include "bridge/argument_record.h"
#include "bridge/base64.h"
#include "bridge/base64_writer.h"
#include "bridge/call_limits.h"
#include <pelk_hostkit/wire_format.h>

namespace pelk {

namespace {

// The prompt call around the wire format's texts: its message, and in the
// second form the default text after it.
constexpr char kPromptCall[] = "prompt('";
constexpr size_t kPromptCallLength = sizeof(kPromptCall) - 1;
constexpr char kDefaultArgument[] = "','";
constexpr size_t kDefaultArgumentLength = sizeof(kDefaultArgument) - 1;
constexpr char kPromptSuffix[] = "')";
constexpr size_t kSuffixLength = sizeof(kPromptSuffix) - 1;

char16_t* PutAscii(char16_t* out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    *out++ = static_cast<char16_t>(text[i]);
  return out;
}

// Everything before the Base64 text.
char16_t* PutLead(char16_t* out, bool in_default_text) {
  out = PutAscii(out, kPromptCall, kPromptCallLength);
  if (!in_default_text) {
    return PutAscii(out, pelk_wire::kSyncPromptPrefix,
                    pelk_wire::kSyncPromptPrefixLength);
  }
  out = PutAscii(out, pelk_wire::kSyncPromptInDefault,
                 sizeof(pelk_wire::kSyncPromptInDefault) - 1);
  return PutAscii(out, kDefaultArgument, kDefaultArgumentLength);
}

size_t LeadLength(bool in_default_text) {
  return kPromptCallLength +
         (in_default_text ? sizeof(pelk_wire::kSyncPromptInDefault) - 1 +
                                kDefaultArgumentLength
                          : pelk_wire::kSyncPromptPrefixLength);
}

}  // namespace

PromptScript::Outcome PromptScript::Build(const CefV8ValueList& arguments,
                                          size_t url_length) {
  text_.reset();
  units_.reset();
  // A record whose prompt Chromium could not carry is refused while it is
  // read; the record itself goes when this returns.
  ArgumentRecordSource record;
  const bool fits = record.Read(arguments, MaxSyncRecordSize(url_length));
  record_size_ = record.size();
  prompt_bytes_ = SyncPromptBytes(record_size_, url_length);
  if (record.out_of_memory())
    return Outcome::kFailed;
  if (!fits)
    return Outcome::kTooLarge;
  const SyncPromptForm form = SyncPromptFormFor(record_size_);
  const size_t data_length = Base64EncodedLength(record_size_);
  // The script's final length, known before its buffer (the largest one)
  // is made; the limit keeps it far from overflowing.
  const size_t length =
      LeadLength(form.in_default_text) + data_length + kSuffixLength;
  // Uninitialised: every unit is written exactly once below.
  units_.reset(new (std::nothrow) char16_t[length]);
  if (!units_)
    return Outcome::kFailed;
  Base64Writer<char16_t> data(PutLead(units_.get(), form.in_default_text));
  record.WriteTo(
      [&data](const uint8_t* bytes, size_t size) { data.Write(bytes, size); });
  PutAscii(data.Finish(), kPromptSuffix, kSuffixLength);
  text_.emplace(units_.get(), length, /*copy=*/false);
  return Outcome::kBuilt;
}

}  // namespace pelk
