#include "pelk_hostkit/sync_prompt.h"

#include "pelk_hostkit/base64_decode.h"

namespace pelk_hostkit {

namespace {

constexpr std::string_view kPrefix(pelk_wire::kSyncPromptPrefix,
                                   pelk_wire::kSyncPromptPrefixLength);

SyncPrompt DecodeData(std::string_view data) {
  SyncPrompt prompt;
  prompt.is_sync_call = true;
  Base64Result bytes = Base64Decode(data);
  if (!bytes.ok()) {
    prompt.error = bytes.error;
    return prompt;
  }
  ArgumentRecordResult record = DecodeArgumentRecord(bytes.bytes);
  prompt.record = std::move(record.record);
  prompt.error = std::move(record.error);
  return prompt;
}

}  // namespace

SyncPrompt DecodeSyncPrompt(std::string_view text) {
  if (text.substr(0, kPrefix.size()) != kPrefix) return SyncPrompt();
  return DecodeData(text.substr(kPrefix.size()));
}

SyncPrompt DecodeSyncPrompt(std::u16string_view text) {
  if (text.size() < kPrefix.size()) return SyncPrompt();
  for (size_t i = 0; i < kPrefix.size(); ++i)
    if (text[i] != static_cast<char16_t>(kPrefix[i])) return SyncPrompt();
  // Base64 is ASCII: a wider unit can only be an error, and must not be
  // narrowed into a valid character.
  std::string data;
  data.reserve(text.size() - kPrefix.size());
  for (size_t i = kPrefix.size(); i < text.size(); ++i) {
    if (text[i] > 0x7F) {
      SyncPrompt prompt;
      prompt.is_sync_call = true;
      prompt.error = "base64 character outside the alphabet at offset " +
                     std::to_string(i - kPrefix.size());
      return prompt;
    }
    data.push_back(static_cast<char>(text[i]));
  }
  return DecodeData(data);
}

}  // namespace pelk_hostkit
