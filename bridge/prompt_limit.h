// Whether a synchronous call's prompt script can exist at all: the script is
// one V8 string, and V8 refuses longer strings than its limit (fatally, in
// the middle of the call). The record is read against this limit, so that a
// call too large is refused before anything large is built.
#ifndef PELK_BRIDGE_PROMPT_LIMIT_H_
#define PELK_BRIDGE_PROMPT_LIMIT_H_

#include <cstddef>
#include <cstdint>

// V8's longest string, v8::String::kMaxLength: (1 << 29) - 24 characters in
// a 64-bit build, (1 << 28) - 16 in a 32-bit one.
constexpr uint64_t kMaxScriptLength =
    sizeof(void*) == 8 ? (uint64_t{1} << 29) - 24 : (uint64_t{1} << 28) - 16;

// The largest record whose Base64 text, with |fixed_length| characters
// around it, still fits in one V8 string.
size_t MaxPromptRecordSize(size_t fixed_length);

#endif  // PELK_BRIDGE_PROMPT_LIMIT_H_
