/*
 * Turns the characters left in one V8 string into record bytes, counting only whole Base64 groups.
 */
#include "bridge/prompt_limit.h"

size_t MaxPromptRecordSize(size_t fixed_length) {
  if (fixed_length > kMaxScriptLength)
    return 0;
  // Every 4 Base64 characters carry 3 bytes.
  const uint64_t size = (kMaxScriptLength - fixed_length) / 4 * 3;
  return size > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(size);
}
