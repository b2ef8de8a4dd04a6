/*
 * Decodes the bytes of an argument record into typed values and refuses the whole record at the
 * first fault. The header comes first, its length field checked against the real size; then a loop
 * takes one tag and its payload at a time, checking the bytes left before it reads a payload. A
 * failure returns a new result with the message, so values decoded until then are dropped.
 */
#include "pelk_hostkit/argument_record.h"

#include <cstring>
#include <limits>

namespace pelk_hostkit {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  // Assembled byte by byte, so alignment and the machine's byte order don't matter: 05 01 00 00
  // gives 5 + 256 = 261. Each byte is widened before its shift, since shifting a promoted int by
  // 24 could reach the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t ReadU64(const uint8_t* p) {
  return static_cast<uint64_t>(ReadU32(p)) |
         (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

ArgumentRecordResult Fail(std::string message) {
  ArgumentRecordResult result;
  result.error = std::move(message);
  return result;
}

std::string At(size_t offset) { return " at offset " + std::to_string(offset); }

}  // namespace

ArgumentRecordResult DecodeArgumentRecord(const uint8_t* data, size_t size) {
  if (size < kRecordHeaderSize)
    return Fail("record of " + std::to_string(size) +
                " bytes is shorter than its 8-byte header");
  ArgumentRecordResult result;
  ArgumentRecordData& record = result.record;
  record.length = ReadU32(data);
  record.count = ReadU32(data + 4);
  if (record.length != size)
    return Fail("record length field " + std::to_string(record.length) +
                " differs from its size " + std::to_string(size));
  constexpr uint32_t kMaxField = std::numeric_limits<int32_t>::max();
  if (record.count > kMaxField)
    return Fail("argument count " + std::to_string(record.count) +
                " is negative as a 32-bit signed number");

  size_t pos = kRecordHeaderSize;
  while (pos < size) {
    const size_t tag_at = pos;
    const uint8_t tag = data[pos++];
    const size_t left = size - pos;
    switch (tag) {
      case static_cast<uint8_t>(ArgumentTag::kString): {
        if (left < 4) return Fail("string length cut short" + At(pos));
        const uint32_t n = ReadU32(data + pos);
        pos += 4;
        // Compared by subtraction because pos + n could wrap where size_t has 32 bits. With size
        // 20 and pos 13, n may be at most 7; 0 gives an empty string.
        if (n > size - pos)
          return Fail("string of " + std::to_string(n) +
                      " bytes runs past the end" + At(pos));
        record.values.emplace_back(
            std::string(reinterpret_cast<const char*>(data + pos), n));
        pos += n;
        break;
      }
      case static_cast<uint8_t>(ArgumentTag::kBool): {
        if (left < 1) return Fail("bool payload cut short" + At(pos));
        if (data[pos] > 1)
          return Fail("bool byte " + std::to_string(data[pos]) +
                      " is not 0 or 1" + At(pos));
        record.values.emplace_back(data[pos] == 1);
        pos += 1;
        break;
      }
      case static_cast<uint8_t>(ArgumentTag::kInt): {
        if (left < 4) return Fail("int payload cut short" + At(pos));
        record.values.emplace_back(static_cast<int32_t>(ReadU32(data + pos)));
        pos += 4;
        break;
      }
      case static_cast<uint8_t>(ArgumentTag::kDouble): {
        if (left < 8) return Fail("double payload cut short" + At(pos));
        const uint64_t bits = ReadU64(data + pos);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        record.values.emplace_back(value);
        pos += 8;
        break;
      }
      default:
        return Fail("unknown tag " + std::to_string(tag) + At(tag_at));
    }
    // Only a surplus of values is an error. Arguments of a kind without a tag are counted but
    // leave no value, so a count of 3 with 2 values passes.
    if (record.values.size() > record.count)
      return Fail("argument count " + std::to_string(record.count) +
                  " is smaller than the number of values");
  }
  return result;
}

}  // namespace pelk_hostkit
