// Decoding of the argument record that a page's executeInPelkSync call
// carries to the host: an 8-byte header (u32 LE record length, u32 LE
// argument count) and tagged values packed back to back.
#ifndef HOSTKIT_ARGUMENT_RECORD_H_
#define HOSTKIT_ARGUMENT_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace hostkit {

enum class ArgumentTag : uint8_t {
  kString = 0x00,  // u32 LE byte count, then that many UTF-8 bytes
  kBool = 0x01,    // one byte, 0 or 1
  kInt = 0x02,     // i32 LE
  kDouble = 0x03,  // IEEE 754 binary64, LE
};

inline constexpr size_t kRecordHeaderSize = 8;

// A string value holds the record's UTF-8 bytes as they came, unchecked.
using RecordValue = std::variant<std::string, bool, int32_t, double>;

struct ArgumentRecordData {
  uint32_t length = 0;  // the header's record length
  uint32_t count = 0;   // the header's argument count
  std::vector<RecordValue> values;
};

struct ArgumentRecordResult {
  ArgumentRecordData record;
  std::string error;  // empty on success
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

}  // namespace hostkit

#endif  // HOSTKIT_ARGUMENT_RECORD_H_
