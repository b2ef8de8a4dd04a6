// The entries of the "executeInPelk" message, one per argument of the page's
// call, in the host's own terms. The renderer fills them as follows:
//   a boolean             -> bool
//   a number that is an exact 32-bit signed integer -> int32_t
//   any other number (2^31 and up, fractions, NaN, the infinities) -> double
//                            (CEF's list stores a NaN or an infinity as 0,
//                            as base::Value does: the host reads 0.0)
//   a string              -> string (UTF-8; an unpaired surrogate arrives as
//                            U+FFFD, as CEF's list values keep UTF-8)
//   anything else (undefined, null, objects, arrays, functions, dates,
//   symbols)             -> null
// A host reads each CefListValue entry by its GetType() into this variant
// (see examples/host_integration for the few lines it takes).
#ifndef PELK_HOSTKIT_MESSAGE_VALUE_H_
#define PELK_HOSTKIT_MESSAGE_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pelk_hostkit/message_size.h"

namespace pelk_hostkit {

using MessageValue =
    std::variant<std::monostate, bool, int32_t, double, std::string>;
using MessageValues = std::vector<MessageValue>;

// The size of a process message named |name| with |values| as its argument
// list, counted as message_size.h counts (a host's own messages to a
// renderer included): a host sends it only when FitsProcessMessage holds.
inline uint64_t ProcessMessageBytes(std::string_view name,
                                    const MessageValues& values) {
  ProcessMessageSize size(name.size());
  for (const MessageValue& value : values) {
    if (const std::string* text = std::get_if<std::string>(&value))
      size.AddString(text->size());
    else
      size.AddEntry();
  }
  return size.bytes();
}

inline bool FitsProcessMessage(std::string_view name,
                               const MessageValues& values) {
  return FitsMessageLimit(ProcessMessageBytes(name, values));
}

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_MESSAGE_VALUE_H_
