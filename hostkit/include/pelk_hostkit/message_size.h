// How many bytes a message between Chromium's processes takes, counted
// conservatively, so that a sender can tell before it sends whether the
// message stays under pelk_wire::kMessageSizeLimit (a larger one ends the
// sending process). Each count is an upper bound on what mojo carries: a
// header margin far above the real header, a list entry's size rounded up
// beyond base::Value's, strings as the channel carries them (a list string
// as its UTF-8 bytes padded to 8, a dialog text or answer as two bytes a
// UTF-16 unit). The renderer counts its own messages with these same
// functions. Header-only and constexpr, for C++17 and C++20, with or without
// exceptions.
#ifndef PELK_HOSTKIT_MESSAGE_SIZE_H_
#define PELK_HOSTKIT_MESSAGE_SIZE_H_

#include <cstddef>
#include <cstdint>

#include "wire_format.h"

namespace pelk_hostkit {

inline constexpr uint64_t kMessageSizeLimit = pelk_wire::kMessageSizeLimit;
// Room for everything of a message that is not its payload.
inline constexpr uint64_t kMessageHeaderMargin = 4096;
// Each entry of a process message's argument list, whatever its type.
inline constexpr uint64_t kListEntryBytes = 32;
// What a nested list or dictionary adds beyond its own entry: mojo carries
// it as a union pointing at a struct that holds its array (a dictionary: a
// map, which is a struct of two arrays, keys and values), each with a header
// of its own; together under 64 bytes.
inline constexpr uint64_t kContainerBytes = 64;

// Sums that stop at UINT64_MAX instead of wrapping.
constexpr uint64_t AddBytes(uint64_t a, uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
constexpr uint64_t UnitBytes(uint64_t utf16_units) {
  return utf16_units > UINT64_MAX / 2 ? UINT64_MAX : utf16_units * 2;
}

// True when a message of |bytes| (as counted here) may be sent.
constexpr bool FitsMessageLimit(uint64_t bytes) {
  return bytes < kMessageSizeLimit;
}

// A process message, entry by entry: start with its name's UTF-8 length,
// then add each entry of its argument list.
class ProcessMessageSize {
 public:
  constexpr explicit ProcessMessageSize(uint64_t name_bytes)
      : bytes_(AddBytes(kMessageHeaderMargin, name_bytes)) {}
  // An entry without a string: null, bool, int or double.
  constexpr void AddEntry() { bytes_ = AddBytes(bytes_, kListEntryBytes); }
  // A string entry of |utf8_bytes|.
  constexpr void AddString(uint64_t utf8_bytes) {
    AddEntry();
    const uint64_t padded = utf8_bytes > UINT64_MAX - 7
                                ? UINT64_MAX
                                : (utf8_bytes + 7) / 8 * 8;
    bytes_ = AddBytes(bytes_, padded);
  }
  // An entry that is a list or a dictionary, before its own entries. Each
  // entry of a nested list is then added as an entry of the message is; a
  // dictionary's member as AddKey followed by its value.
  constexpr void AddContainer() {
    AddEntry();
    bytes_ = AddBytes(bytes_, kContainerBytes);
  }
  // A dictionary member's key of |utf8_bytes|, counted as a string entry
  // (its slot in the keys array, the string's header and padded bytes).
  constexpr void AddKey(uint64_t utf8_bytes) { AddString(utf8_bytes); }
  constexpr uint64_t bytes() const { return bytes_; }
  constexpr bool fits() const { return FitsMessageLimit(bytes_); }

 private:
  uint64_t bytes_;
};

// A prompt's request from the renderer: its message, its default text and
// the URL of the frame that runs it, all in UTF-16 units.
constexpr uint64_t PromptRequestBytes(uint64_t message_units,
                                      uint64_t default_units,
                                      uint64_t url_units) {
  return AddBytes(
      kMessageHeaderMargin,
      AddBytes(UnitBytes(message_units),
               AddBytes(UnitBytes(default_units), UnitBytes(url_units))));
}

// The host's answer to a prompt, in UTF-16 units.
constexpr uint64_t PromptAnswerBytes(uint64_t answer_units) {
  return AddBytes(kMessageHeaderMargin, UnitBytes(answer_units));
}

constexpr bool FitsPromptAnswer(uint64_t answer_units) {
  return FitsMessageLimit(PromptAnswerBytes(answer_units));
}

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_MESSAGE_SIZE_H_
