// The binary record that carries a synchronous call's arguments to the host:
// an 8-byte header (record length, argument count), then one tagged value
// for each argument of a written kind. Little-endian, packed.
#ifndef PELK_BRIDGE_ARGUMENT_RECORD_H_
#define PELK_BRIDGE_ARGUMENT_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <pelk_hostkit/wire_format.h>
#include "include/cef_v8.h"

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

// The record of one call, read once from its script values. Each string's
// UTF-16 copy is converted by the product's converter straight into its
// place in the record and let go; its UTF-8 length is counted beforehand only
// when three bytes a unit might not fit the limit, so that a call that fits
// reads each text once and one that cannot is never converted.
class ArgumentRecordSource {
 public:
  ArgumentRecordSource() = default;
  ArgumentRecordSource(const ArgumentRecordSource&) = delete;
  ArgumentRecordSource& operator=(const ArgumentRecordSource&) = delete;
  ~ArgumentRecordSource() = default;

  // Reads |arguments| (once) and writes their record. False when it would
  // pass |max_size| (at most kMaxArgumentRecordSize): then only size() is
  // known, and no string was converted (their UTF-8 lengths are counted).
  bool Read(const CefV8ValueList& arguments,
            size_t max_size = kMaxArgumentRecordSize);

  // The record length, header included (after a refused Read: the length
  // the whole record would have).
  size_t size() const { return size_; }

  // Whether a string or the record could not be held for lack of memory
  // (Read then returned false, and size() is not the record's).
  bool out_of_memory() const { return out_of_memory_; }

  // Calls |write(const uint8_t* bytes, size_t length)| for consecutive
  // pieces of the record, |size()| bytes in all.
  template <typename Write>
  void WriteTo(Write&& write) const {
    if (record_)
      write(static_cast<const uint8_t*>(record_.get()), size_);
  }

 private:
  // One tagged value: the tag and its fixed payload, or for a string its
  // UTF-16 copy (null when empty) and its UTF-8 length once counted.
  struct Value {
    uint8_t head[kMaxValueHeadSize] = {};
    uint8_t head_size = 0;
    std::unique_ptr<CefString> text;
    bool is_string = false;
    size_t length = 0;
  };

  // Whether |extra| more bytes fit; while the strings are only bounded, a
  // doubt is settled by counting them.
  bool HasRoomFor(size_t extra, size_t max_size);
  // Replaces the bounds of the strings held so far by their UTF-8 lengths.
  void CountHeld();
  // Converts the held values into the record; false when memory ran out.
  bool WriteRecord();

  std::vector<Value> values_;
  std::unique_ptr<uint8_t[]> record_;
  // Exact once |counted_|, an upper bound (three bytes a unit) before.
  size_t size_ = kArgumentRecordHeaderSize;
  bool counted_ = false;
  uint32_t count_ = 0;
  bool out_of_memory_ = false;
};

}  // namespace pelk

#endif  // PELK_BRIDGE_ARGUMENT_RECORD_H_
