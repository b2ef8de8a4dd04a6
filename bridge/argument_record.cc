/*
 * Turns the script values of one synchronous call into a contiguous little-endian byte record that
 * starts with a header. Read makes one pass over the arguments, encoding scalars at once and
 * holding strings as UTF-16, while size_ tracks the record's length. That length starts as a cheap
 * upper bound and becomes an exact count only when the bound might exceed the limit. If everything
 * fits, WriteRecord allocates the buffer, converts the strings into it and fills in the header
 * last.
 */
#include "bridge/argument_record.h"

#include <cstring>
#include <new>
#include <utility>

#include "text/exact_int.h"
#include "text/utf16_to_utf8.h"

namespace pelk {

namespace {

using pelk_wire::ArgumentTag;

// Each size is one tag byte plus the payload: 1, 4 or 8 bytes, or a string's 4-byte length.
constexpr size_t kBoolValueSize = 2;
constexpr size_t kIntValueSize = 5;
constexpr size_t kDoubleValueSize = 9;
constexpr size_t kStringHeadSize = 5;
static_assert(kDoubleValueSize == kMaxValueHeadSize);

bool HasRoom(size_t size, size_t extra,
             size_t max_size = kMaxArgumentRecordSize) {
  // Subtracting instead of adding keeps a huge |extra| from wrapping; the first test keeps the
  // subtraction from going below zero.
  return size <= max_size && extra <= max_size - size;
}

// Shifts fix the byte order whatever the processor's: 300 (0x12C) becomes 2C 01 00 00.
void PutUint32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

size_t PutBoolValue(uint8_t* out, bool value) {
  out[0] = static_cast<uint8_t>(ArgumentTag::kBool);
  out[1] = value ? 0x01 : 0x00;
  return kBoolValueSize;
}

size_t PutIntValue(uint8_t* out, int32_t value) {
  out[0] = static_cast<uint8_t>(ArgumentTag::kInt);
  PutUint32(out + 1, static_cast<uint32_t>(value));
  return kIntValueSize;
}

size_t PutDoubleValue(uint8_t* out, double value) {
  uint64_t bits;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  out[0] = static_cast<uint8_t>(ArgumentTag::kDouble);
  for (int i = 0; i < 8; ++i)
    out[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
  return kDoubleValueSize;
}

size_t PutStringHead(uint8_t* out, size_t length) {
  out[0] = static_cast<uint8_t>(ArgumentTag::kString);
  PutUint32(out + 1, static_cast<uint32_t>(length));
  return kStringHeadSize;
}

void PutRecordHeader(uint8_t* out, size_t size, uint32_t count) {
  PutUint32(out, static_cast<uint32_t>(size));
  PutUint32(out + 4, count);
}

bool ArgumentRecordSource::HasRoomFor(size_t extra, size_t max_size) {
  if (HasRoom(size_, extra, max_size))
    return true;
  // A refusal is final only when size_ is exact; otherwise the bounds are replaced by counts and
  // the test is repeated.
  if (counted_)
    return false;
  CountHeld();
  return HasRoom(size_, extra, max_size);
}

void ArgumentRecordSource::CountHeld() {
  counted_ = true;
  size_ = kArgumentRecordHeaderSize;
  for (Value& value : values_) {
    // An empty string holds no text, so its length stays 0 and it adds only its head.
    if (value.text)
      value.length = Utf8Length(value.text->c_str(), value.text->length());
    size_ += value.is_string ? kStringHeadSize + value.length
                             : value.head_size;
  }
}

bool ArgumentRecordSource::Read(const CefV8ValueList& arguments,
                                size_t max_size) {
  if (max_size > kMaxArgumentRecordSize)
    max_size = kMaxArgumentRecordSize;
  values_.reserve(arguments.size());
  // Skipped arguments count too, so the header's count can exceed the number of values in the
  // record.
  count_ = static_cast<uint32_t>(arguments.size());
  bool fits = true;
  // Once the record cannot fit only its size is wanted: the texts go at
  // once, before the rest is counted.
  auto give_up = [this, &fits] {
    fits = false;
    values_.clear();
  };
  for (const CefRefPtr<CefV8Value>& argument : arguments) {
    if (!argument)
      continue;
    CefV8Value& script_value = *argument;
    Value value = {};
    // The first test that answers decides; the later ones are not asked.
    if (script_value.IsBool()) {
      value.head_size = static_cast<uint8_t>(
          PutBoolValue(value.head, script_value.GetBoolValue()));
    } else if (IsExactInt(script_value)) {
      value.head_size =
          static_cast<uint8_t>(PutIntValue(value.head, script_value.GetIntValue()));
    } else if (script_value.IsDouble()) {
      value.head_size = static_cast<uint8_t>(
          PutDoubleValue(value.head, script_value.GetDoubleValue()));
    } else if (script_value.IsString()) {
      // The full stored length, so that U+0000 inside the text survives.
      // Constructed in place: no second copy of the UTF-16 text.
      std::unique_ptr<CefString> text(
          new (std::nothrow) CefString(script_value.GetStringValue()));
      if (!text) {
        out_of_memory_ = true;
        give_up();
        return false;
      }
      value.is_string = true;
      const size_t units = text->length();
      // Three bytes a unit are always enough; counted only when they
      // might not fit.
      if (!counted_ && units <= max_size / 3 &&
          HasRoom(size_, kStringHeadSize + 3 * units, max_size)) {
        value.length = 3 * units;
      } else {
        if (!counted_)
          CountHeld();
        value.length = Utf8Length(text->c_str(), units);
      }
      const size_t value_size = kStringHeadSize + value.length;
      if (!fits || !HasRoom(size_, value_size, max_size)) {
        // A text that cannot fit goes at once.
        give_up();
        // Still added after a refusal, so that size() ends as the length of the whole record;
        // counted_ is already set here, so the sum is exact.
        size_ += value_size;
        continue;
      }
      if (units != 0)
        value.text = std::move(text);
      values_.push_back(std::move(value));
      size_ += value_size;
      continue;
    } else {
      // Other kinds are counted in the header but leave no value.
      continue;
    }
    const size_t value_size = value.head_size;
    if (fits && HasRoomFor(value_size, max_size)) {
      values_.push_back(std::move(value));
    } else {
      give_up();
    }
    size_ += value_size;
  }
  if (!fits)
    return false;
  if (!WriteRecord()) {
    out_of_memory_ = true;
    values_.clear();
    return false;
  }
  return true;
}

bool ArgumentRecordSource::WriteRecord() {
  // At its bound until the strings are written; the pages past the real
  // length are never touched.
  record_.reset(new (std::nothrow) uint8_t[size_]);
  if (!record_)
    return false;
  uint8_t* out = record_.get() + kArgumentRecordHeaderSize;
  for (Value& value : values_) {
    if (!value.is_string) {
      std::memcpy(out, value.head, value.head_size);
      out += value.head_size;
      continue;
    }
    size_t length = 0;
    if (value.text) {
      // The text goes in first, past the space left for its head, because its byte length is known
      // only after conversion.
      length = WriteUtf8Counted(value.text->c_str(), value.text->length(),
                                out + kStringHeadSize);
      // Freeing each copy here keeps the UTF-16 texts from all staying alive until the record is
      // complete.
      value.text.reset();
    }
    out += PutStringHead(out, length) + length;
  }
  values_.clear();
  // Replaces the bound by the bytes really written; the header must follow, since it stores this
  // length.
  size_ = static_cast<size_t>(out - record_.get());
  counted_ = true;
  PutRecordHeader(record_.get(), size_, count_);
  return true;
}

}  // namespace pelk
