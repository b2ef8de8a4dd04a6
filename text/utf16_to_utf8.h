// UTF-16 text in UTF-8, as CEF converts it (a surrogate pair becomes one
// 4-byte sequence, a lone surrogate U+FFFD), counted or written in place
// rather than into a string of its own. The product's one converter: results
// and argument records alike go through it.
#ifndef PELK_TEXT_UTF16_TO_UTF8_H_
#define PELK_TEXT_UTF16_TO_UTF8_H_

#include <cstddef>
#include <cstdint>

namespace pelk {

// The byte count of |length| UTF-16 units at |text| in UTF-8.
size_t Utf8Length(const char16_t* text, size_t length);

// Writes the UTF-8 form of |length| units at |text| to |out|, which has room
// for Utf8Length(text, length) bytes. Touches no memory but |text| and |out|
// and allocates nothing. Takes the fastest of the paths below that the
// processor runs.
void WriteUtf8(const char16_t* text, size_t length, uint8_t* out);

// The same, for a caller that learns the byte count as it writes: |out| has
// room for Utf8Length(text, length) bytes (three a unit are always enough),
// and the count written is returned.
size_t WriteUtf8Counted(const char16_t* text, size_t length, uint8_t* out);

// The ways WriteUtf8 can go, all giving the same bytes: a unit at a time
// (every platform), eight units a step with SSE2 (x86's baseline), the
// same steps packed by SSSE3's byte shuffle where the processor has it, and
// with AVX2 sixteen ASCII or Latin units a step besides (GCC and Clang).
enum class Utf8WritePath { kPortable, kSse2, kSsse3, kAvx2 };

// Whether this build and this processor can take |path|.
bool HasUtf8WritePath(Utf8WritePath path);

// WriteUtf8Counted by |path|, which HasUtf8WritePath allows; for tests and
// benchmarks.
size_t WriteUtf8By(Utf8WritePath path, const char16_t* text, size_t length,
                   uint8_t* out);

}  // namespace pelk

#endif  // PELK_TEXT_UTF16_TO_UTF8_H_
