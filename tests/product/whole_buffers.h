// The product's streaming writers run into whole buffers, for the tests,
// fuzzers and benchmarks that compare or time complete texts.
#ifndef PELK_TESTS_PRODUCT_WHOLE_BUFFERS_H_
#define PELK_TESTS_PRODUCT_WHOLE_BUFFERS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bridge/argument_record.h"
#include "bridge/base64.h"
#include "bridge/base64_writer.h"

namespace pelk {

// The record of |arguments| in one piece, or nothing when it would pass
// kMaxArgumentRecordSize.
inline std::optional<std::vector<uint8_t>> RecordBytes(
    const CefV8ValueList& arguments) {
  ArgumentRecordSource source;
  if (!source.Read(arguments))
    return std::nullopt;
  std::vector<uint8_t> record(source.size());
  uint8_t* out = record.data();
  source.WriteTo([&out](const uint8_t* bytes, size_t length) {
    std::memcpy(out, bytes, length);
    out += length;
  });
  return record;
}

// Writes the Base64 text of |length| bytes at |data| to |out|, which has
// room for Base64EncodedLength(length) characters.
inline void WriteBase64(const uint8_t* data, size_t length, char* out) {
  Base64Writer<char> writer(out);
  writer.Write(data, length);
  writer.Finish();
}

// The Base64 text of |length| bytes at |data|.
inline std::string Base64Text(const uint8_t* data, size_t length) {
  std::string text(Base64EncodedLength(length), '\0');
  WriteBase64(data, length, text.data());
  return text;
}

}  // namespace pelk

#endif  // PELK_TESTS_PRODUCT_WHOLE_BUFFERS_H_
