// The binary record that carries a synchronous call's arguments to the host:
// an 8-byte header (record length, argument count), then one tagged value
// for each argument of a written kind. Little-endian, packed.
#ifndef PELK_BRIDGE_ARGUMENT_RECORD_H_
#define PELK_BRIDGE_ARGUMENT_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <pelk_hostkit/wire_format.h>
#include "include/cef_v8.h"
#include "text/utf16_to_utf8.h"

namespace pelk {

// The largest record that the host's 32-bit signed length can describe.
constexpr size_t kMaxArgumentRecordSize = pelk_wire::kMaxRecordSize;
constexpr size_t kArgumentRecordHeaderSize = pelk_wire::kRecordHeaderSize;
// The most bytes that a tagged value takes before a string's text.
constexpr size_t kMaxValueHeadSize = 9;

// The layout, one piece at a time. Each Put*Value writes one value's tag and
// fixed payload (a string's: its length, the text follows) at |out| and
// returns how many bytes that took.
size_t PutBoolValue(uint8_t* out, bool value);
size_t PutIntValue(uint8_t* out, int32_t value);
size_t PutDoubleValue(uint8_t* out, double value);
size_t PutStringHead(uint8_t* out, size_t length);
// The header of a record of |size| bytes holding |count| arguments.
void PutRecordHeader(uint8_t* out, size_t size, uint32_t count);

// The values of one call, read once from its script values, so that the
// size of their record is known before any of its bytes is written. The
// record itself never has to exist in one piece: WriteTo hands it out in
// order, the header first, each string's UTF-8 text made by the product's
// converter a few thousand units at a time, from the string's UTF-16 copy
// (held until then), so that no UTF-8 copy of a whole string is made.
class ArgumentRecordSource {
 public:
  ArgumentRecordSource() = default;
  ArgumentRecordSource(const ArgumentRecordSource&) = delete;
  ArgumentRecordSource& operator=(const ArgumentRecordSource&) = delete;
  ~ArgumentRecordSource() = default;

  // Reads |arguments| (once). False when their record would pass
  // |max_size| (at most kMaxArgumentRecordSize): then only size() is
  // known, and no string beyond the limit was converted (their UTF-8
  // lengths are counted).
  bool Read(const CefV8ValueList& arguments,
            size_t max_size = kMaxArgumentRecordSize);

  // The record length, header included (after a refused Read: the length
  // the whole record would have).
  size_t size() const { return size_; }

  // Whether a string could not be held for lack of memory (Read then
  // returned false, and size() is not the record's).
  bool out_of_memory() const { return out_of_memory_; }

  // Calls |write(const uint8_t* bytes, size_t length)| for consecutive
  // pieces of the record, |size()| bytes in all.
  template <typename Write>
  void WriteTo(Write&& write) const;

 private:
  // One tagged value: the tag and its fixed payload (for a string: its
  // length), then, for a string, its text.
  struct Value {
    uint8_t head[kMaxValueHeadSize] = {};
    uint8_t head_size = 0;
    // The string's UTF-16 copy; null for other kinds and empty strings.
    std::unique_ptr<CefString> text;
  };

  // Units converted at a time, into a buffer on the stack.
  static constexpr size_t kChunkUnits = 4096;
  template <typename Write>
  static void WriteText(const CefString& text, Write& write);

  std::vector<Value> values_;
  size_t size_ = kArgumentRecordHeaderSize;
  uint32_t count_ = 0;
  bool out_of_memory_ = false;
};

template <typename Write>
void ArgumentRecordSource::WriteTo(Write&& write) const {
  // The small pieces go out together.
  uint8_t batch[256];
  size_t used = kArgumentRecordHeaderSize;
  PutRecordHeader(batch, size_, count_);
  for (const Value& value : values_) {
    if (used + sizeof(value.head) > sizeof(batch)) {
      write(batch, used);
      used = 0;
    }
    std::memcpy(batch + used, value.head, value.head_size);
    used += value.head_size;
    if (value.text) {
      write(batch, used);
      used = 0;
      WriteText(*value.text, write);
    }
  }
  if (used != 0)
    write(batch, used);
}

template <typename Write>
void ArgumentRecordSource::WriteText(const CefString& text, Write& write) {
  uint8_t chunk[3 * kChunkUnits];
  const char16_t* units = text.c_str();
  const size_t length = text.length();
  for (size_t at = 0; at < length;) {
    size_t end = length - at > kChunkUnits ? at + kChunkUnits : length;
    // A pair is never split between chunks: a high half at the end waits
    // for the next one.
    if (end < length && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF)
      --end;
    write(static_cast<const uint8_t*>(chunk),
          WriteUtf8Counted(units + at, end - at, chunk));
    at = end;
  }
}

}  // namespace pelk

#endif  // PELK_BRIDGE_ARGUMENT_RECORD_H_
