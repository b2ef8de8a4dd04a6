// A strict JSON reader (RFC 8259) into Values, for the awaited evaluation's
// outcome text. Strict: one value with only JSON's whitespace around it, no
// comments, no trailing commas, no leading zeros or '+', no byte-order mark,
// control characters escaped, and the text well-formed UTF-8 (no overlong
// forms, no encoded surrogates). Beyond the RFC:
//   - a number without fraction or exponent in the int32 range reads as an
//     int, every other number (and "-0") as a double; a number too large
//     for a double is refused, one too small for it reads as 0 (signed);
//   - a \u escape of a lone surrogate reads as U+FFFD, the UTF-8 strings of
//     Value cannot hold it (a pair reads as its one character);
//   - objects keep every member in order, duplicates included
//     (Value::Find gives the last, as a script's JSON.parse does);
//   - arrays and objects nest at most |max_depth| deep (the value itself is
//     depth 0), so that no text can exhaust the reader's stack.
#ifndef PELK_HOSTKIT_JSON_H_
#define PELK_HOSTKIT_JSON_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "pelk_hostkit/value.h"
#include "pelk_hostkit/wire_format.h"

namespace pelk_hostkit {

struct JsonParse {
  bool ok = false;
  Value value;
  // Without |ok|: one line naming the fault and its byte offset, such as
  // "unexpected character ',' at offset 7".
  std::string error;
  size_t offset = 0;
};

JsonParse ParseJson(std::string_view text,
                    size_t max_depth = pelk_wire::kMaxValueDepth);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_JSON_H_
