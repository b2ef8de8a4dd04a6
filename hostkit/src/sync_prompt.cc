/*
 * Recognises a prompt whose message starts with a fixed prefix and decodes the Base64 argument
 * record it carries. Both public overloads go through Decode, which picks where the data lies: in
 * the rest of the message, or in the default text when the message is exactly a marker. UTF-16
 * data is checked and narrowed first, then both widths meet in DecodeData.
 */
#include "pelk_hostkit/sync_prompt.h"

#include "pelk_hostkit/base64_decode.h"
#include "pelk_hostkit/message_size.h"

namespace pelk_hostkit {

namespace {

constexpr std::string_view kPrefix(pelk_wire::kSyncPromptPrefix,
                                   pelk_wire::kSyncPromptPrefixLength);
constexpr std::string_view kInDefault(pelk_wire::kSyncPromptInDefault);

SyncPrompt DecodeData(std::string_view data, bool in_default_text) {
  SyncPrompt prompt;
  // Set before anything can fail, so a caller can tell a broken call, which has an error, from an
  // ordinary prompt.
  prompt.is_sync_call = true;
  prompt.in_default_text = in_default_text;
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

template <typename Char>
bool StartsWithAscii(std::basic_string_view<Char> text, std::string_view ascii) {
  if (text.size() < ascii.size()) return false;
  for (size_t i = 0; i < ascii.size(); ++i)
    if (text[i] != static_cast<Char>(ascii[i])) return false;
  return true;
}

template <typename Char>
bool IsAscii(std::basic_string_view<Char> text, std::string_view ascii) {
  return text.size() == ascii.size() && StartsWithAscii(text, ascii);
}

// Base64 is ASCII: a wider unit can only be an error, and must not be
// narrowed into a valid character.
SyncPrompt DecodeWide(std::u16string_view data, bool in_default_text) {
  std::string narrow;
  narrow.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    // A bare cast would turn U+0141 into 0x41, the letter A. The reported offset counts from the
    // start of the data, not of the message.
    if (data[i] > 0x7F) {
      SyncPrompt prompt;
      prompt.is_sync_call = true;
      prompt.in_default_text = in_default_text;
      prompt.error =
          "base64 character outside the alphabet at offset " + std::to_string(i);
      return prompt;
    }
    narrow.push_back(static_cast<char>(data[i]));
  }
  return DecodeData(narrow, in_default_text);
}

SyncPrompt DecodeNarrow(std::string_view data, bool in_default_text) {
  return DecodeData(data, in_default_text);
}

template <typename Char, typename Decoder>
SyncPrompt Decode(std::basic_string_view<Char> message,
                  std::basic_string_view<Char> default_text, Decoder decode) {
  if (!StartsWithAscii(message, kPrefix)) return SyncPrompt();
  // Reached only past the prefix test, so the marker must itself begin with the prefix to be
  // recognised.
  if (IsAscii(message, kInDefault)) return decode(default_text, true);
  return decode(message.substr(kPrefix.size()), false);
}

}  // namespace

SyncPrompt DecodeSyncPrompt(std::string_view message,
                            std::string_view default_text) {
  return Decode(message, default_text, DecodeNarrow);
}

SyncPrompt DecodeSyncPrompt(std::u16string_view message,
                            std::u16string_view default_text) {
  return Decode(message, default_text, DecodeWide);
}

// An empty result means that the answer fits.
std::string PromptAnswerRefusal(size_t units) {
  if (FitsPromptAnswer(units)) return std::string();
  return "an answer of " + std::to_string(units) + " UTF-16 units needs " +
         std::to_string(PromptAnswerBytes(units)) +
         " bytes, beyond Chromium's limit of " +
         std::to_string(kMessageSizeLimit);
}

}  // namespace pelk_hostkit
