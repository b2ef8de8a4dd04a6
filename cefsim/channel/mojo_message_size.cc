#include "cefsim/channel/mojo_message_size.h"

#include <variant>

namespace cefsim {

size_t Utf8Bytes(const std::u16string& text) {
  size_t bytes = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      bytes += 1;
    } else if (u < 0x800) {
      bytes += 2;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n &&
               text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;  // the rest of the BMP, and U+FFFD for a lone surrogate
    }
  }
  return bytes;
}

namespace {

size_t Padded(size_t bytes) { return (bytes + 7) / 8 * 8; }

size_t EntryBytes(const WireValue& value);

size_t EntriesBytes(const WireValueList& values) {
  size_t bytes = 0;
  for (const WireValue& value : values)
    bytes += EntryBytes(value);
  return bytes;
}

size_t EntryBytes(const WireValue& value) {
  size_t bytes = 24;
  if (const auto* text = std::get_if<std::u16string>(&value)) {
    bytes += Padded(Utf8Bytes(*text));
  } else if (const auto* list = std::get_if<WireBox<WireList>>(&value)) {
    // ListValue: its pointer to the array and the array's header.
    bytes += 16 + EntriesBytes((*list)->items);
  } else if (const auto* dict = std::get_if<WireBox<WireDict>>(&value)) {
    // DictionaryValue: its pointer to the map, the map's two pointers and
    // header, the key and value arrays' headers; a key's pointer, header
    // and UTF-8 each.
    bytes += 8 + 24 + 16;
    for (const auto& [key, entry] : (*dict)->entries)
      bytes += 16 + Padded(Utf8Bytes(key)) + EntryBytes(entry);
  }
  return bytes;
}

}  // namespace

size_t ProcessMessageBytes(const std::u16string& name,
                           const WireValueList& args) {
  return kMojoHeaderBytes + Utf8Bytes(name) + EntriesBytes(args);
}

size_t SharedMessageBytes(const std::u16string& name) {
  return kMojoHeaderBytes + Utf8Bytes(name);
}

size_t PromptRequestBytes(size_t origin_url_units,
                          size_t message_units,
                          size_t default_text_units) {
  return kMojoHeaderBytes +
         2 * (origin_url_units + message_units + default_text_units);
}

size_t PromptAnswerBytes(size_t answer_units) {
  return kMojoHeaderBytes + 2 * answer_units;
}

size_t MojoBytesOf(const HostToChildMessage& message) {
  if (const auto* m = std::get_if<ProcessMessageMsg>(&message))
    return ProcessMessageBytes(m->name, m->args);
  if (const auto* m = std::get_if<SharedProcessMessageMsg>(&message))
    return SharedMessageBytes(m->name);
  if (const auto* m = std::get_if<PromptReplyMsg>(&message))
    return PromptAnswerBytes(m->text.size());
  return 0;
}

}  // namespace cefsim
