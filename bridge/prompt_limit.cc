#include "bridge/prompt_limit.h"

#include "bridge/argument_record.h"
#include "bridge/exact_int.h"
#include "bridge/utf16_to_utf8.h"

namespace {

// The bytes that SerializeArguments writes for one value: tag and payload.
uint64_t ValueSize(CefV8Value& value) {
  if (value.IsBool())
    return 2;
  if (IsExactInt(value))
    return 5;
  if (value.IsDouble())
    return 9;
  if (value.IsString()) {
    const CefString text = value.GetStringValue();
    return 5 + Utf8Length(text.c_str(), text.length());
  }
  return 0;
}

}  // namespace

uint64_t ArgumentRecordSize(const CefV8ValueList& arguments) {
  uint64_t size = kArgumentRecordHeaderSize;
  for (const CefRefPtr<CefV8Value>& argument : arguments) {
    if (argument)
      size += ValueSize(*argument);
  }
  return size;
}

bool PromptScriptFits(uint64_t record_size, size_t fixed_length) {
  const uint64_t encoded = (record_size + 2) / 3 * 4;
  return fixed_length <= kMaxScriptLength &&
         encoded <= kMaxScriptLength - fixed_length;
}

bool PromptScriptFits(const CefV8ValueList& arguments, size_t fixed_length) {
  return PromptScriptFits(ArgumentRecordSize(arguments), fixed_length);
}
