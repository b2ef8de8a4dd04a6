// How many bytes a message between Chromium's processes would take, and
// the limit at which its sender dies. Chromium sends every process message,
// a prompt's request and its answer as one mojo message, and mojo's
// NodeChannel CHECKs that a message stays below 128 MiB: the sending
// process aborts. Both ends of the stand-in count with these functions.
#ifndef CEFSIM_CHANNEL_MOJO_MESSAGE_SIZE_H_
#define CEFSIM_CHANNEL_MOJO_MESSAGE_SIZE_H_

#include <cstddef>
#include <string>

#include "cefsim/channel/messages.h"
#include "cefsim/channel/wire_codec.h"

namespace cefsim {

// NodeChannel's CHECK_LT(size, kMaximumMojoMessageSize).
inline constexpr size_t kMojoMessageLimit = 134217728;
// What every message carries besides its payload: mojo's and the
// interface's headers, rounded generously.
inline constexpr size_t kMojoHeaderBytes = 256;

// The UTF-8 size of |text| as Chromium's conversion gives it (an unpaired
// surrogate becomes U+FFFD, three bytes), counted in place.
size_t Utf8Bytes(const std::u16string& text);

// A process message: its name as UTF-8, 24 bytes per list entry, and each
// string entry's UTF-8 bytes rounded up to a multiple of 8. A nested list
// adds 16 bytes and its entries; a dictionary 48 bytes, and per entry 16
// bytes, its key's UTF-8 rounded up to 8, and the entry as a list's.
size_t ProcessMessageBytes(const std::u16string& name,
                           const WireValueList& args);
// A shared-memory message: its name; the region travels as a handle, its
// bytes outside the message.
size_t SharedMessageBytes(const std::u16string& name);
// A prompt's request: the three texts travel as UTF-16.
size_t PromptRequestBytes(size_t origin_url_units,
                          size_t message_units,
                          size_t default_text_units);
// A prompt's answer, as UTF-16.
size_t PromptAnswerBytes(size_t answer_units);

// What the browser process's side of |message| would be in Chromium: a
// process message or a prompt's answer; 0 for the stand-in's own traffic.
size_t MojoBytesOf(const HostToChildMessage& message);

inline bool ExceedsMojoLimit(size_t bytes) {
  return bytes >= kMojoMessageLimit;
}

}  // namespace cefsim

#endif  // CEFSIM_CHANNEL_MOJO_MESSAGE_SIZE_H_
