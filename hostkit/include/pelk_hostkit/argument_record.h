// Decoding of the argument record that a page's executeInPelkSync call
// carries to the host (the layout is in wire_format.h): the header, then the
// tagged values, each checked against the bytes that are really there.
#ifndef PELK_HOSTKIT_ARGUMENT_RECORD_H_
#define PELK_HOSTKIT_ARGUMENT_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pelk_hostkit/wire_format.h"

namespace pelk_hostkit {

using pelk_wire::ArgumentTag;
inline constexpr size_t kRecordHeaderSize = pelk_wire::kRecordHeaderSize;

// One value of the record. A string holds the record's bytes as they came:
// UTF-8 from the renderer, not checked here.
using RecordValue = std::variant<std::string, bool, int32_t, double>;

struct ArgumentRecordData {
  uint32_t length = 0;  // the header's record length
  // The header's argument count: every argument of the script call, also
  // those of kinds without a tag (undefined, null, objects, ...), which leave
  // no value. So count >= values.size().
  uint32_t count = 0;
  std::vector<RecordValue> values;
};

struct ArgumentRecordResult {
  ArgumentRecordData record;
  std::string error;  // empty on success; one line saying what is wrong
  bool ok() const { return error.empty(); }
};

// Pure and bounded: reads only data[0, size). Any disagreement between the
// header and the bytes, an unknown tag, a bool byte other than 0/1 or a
// payload cut short is an error.
ArgumentRecordResult DecodeArgumentRecord(const uint8_t* data, size_t size);

inline ArgumentRecordResult DecodeArgumentRecord(
    const std::vector<uint8_t>& bytes) {
  return DecodeArgumentRecord(bytes.data(), bytes.size());
}

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_ARGUMENT_RECORD_H_
