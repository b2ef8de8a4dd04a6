#include "bridge/argument_record.h"

#include <cstring>

#include "bridge/exact_int.h"
#include "include/internal/cef_string_types.h"

namespace {

bool HasRoom(const ArgumentRecord& record, size_t extra) {
  return record.size() <= kMaxArgumentRecordSize &&
         extra <= kMaxArgumentRecordSize - record.size();
}

void PutUint32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

// Grows |record| by |extra| bytes and returns the first of them.
uint8_t* Grow(ArgumentRecord& record, size_t extra) {
  const size_t old_size = record.size();
  record.resize(old_size + extra);
  return record.data() + old_size;
}

bool AppendValue(ArgumentRecord& record, CefV8Value& value) {
  if (value.IsBool())
    return AppendBoolValue(record, value.GetBoolValue());
  if (IsExactInt(value))
    return AppendIntValue(record, value.GetIntValue());
  if (value.IsDouble())
    return AppendDoubleValue(record, value.GetDoubleValue());
  if (value.IsString()) {
    const CefString text = value.GetStringValue();
    // The full stored length, so that U+0000 inside the text survives.
    cef_string_utf8_t utf8 = {nullptr, 0, nullptr};
    cef_string_utf16_to_utf8(text.c_str(), text.length(), &utf8);
    const bool appended = AppendStringValue(record, utf8.str, utf8.length);
    cef_string_utf8_clear(&utf8);
    return appended;
  }
  // Other kinds are counted in the header but leave no value.
  return true;
}

}  // namespace

bool AppendBoolValue(ArgumentRecord& record, bool value) {
  if (!HasRoom(record, 2))
    return false;
  uint8_t* out = Grow(record, 2);
  out[0] = static_cast<uint8_t>(ArgumentTag::kBool);
  out[1] = value ? 0x01 : 0x00;
  return true;
}

bool AppendIntValue(ArgumentRecord& record, int32_t value) {
  if (!HasRoom(record, 5))
    return false;
  uint8_t* out = Grow(record, 5);
  out[0] = static_cast<uint8_t>(ArgumentTag::kInt);
  PutUint32(out + 1, static_cast<uint32_t>(value));
  return true;
}

bool AppendDoubleValue(ArgumentRecord& record, double value) {
  if (!HasRoom(record, 9))
    return false;
  uint64_t bits;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  uint8_t* out = Grow(record, 9);
  out[0] = static_cast<uint8_t>(ArgumentTag::kDouble);
  for (int i = 0; i < 8; ++i)
    out[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
  return true;
}

bool AppendStringValue(ArgumentRecord& record, const char* utf8,
                       size_t length) {
  if (length > kMaxArgumentRecordSize || !HasRoom(record, 5 + length))
    return false;
  uint8_t* out = Grow(record, 5 + length);
  out[0] = static_cast<uint8_t>(ArgumentTag::kString);
  PutUint32(out + 1, static_cast<uint32_t>(length));
  if (length != 0)
    std::memcpy(out + 5, utf8, length);
  return true;
}

ArgumentRecord StartArgumentRecord() {
  return ArgumentRecord(kArgumentRecordHeaderSize, 0);
}

void FinishArgumentRecord(ArgumentRecord& record, uint32_t argument_count) {
  PutUint32(record.data(), static_cast<uint32_t>(record.size()));
  PutUint32(record.data() + 4, argument_count);
}

std::optional<ArgumentRecord> SerializeArguments(
    const CefV8ValueList& arguments) {
  ArgumentRecord record = StartArgumentRecord();
  for (const CefRefPtr<CefV8Value>& argument : arguments) {
    if (argument && !AppendValue(record, *argument))
      return std::nullopt;
  }
  FinishArgumentRecord(record, static_cast<uint32_t>(arguments.size()));
  return record;
}
