// What Chromium lets a page's call carry to the host, decided from lengths
// before anything large is built, and what the page is told when its call is
// beyond that.
//
// A synchronous call's prompt: Chromium cuts a dialog's message to
// kDialogMessageMaxUnits, so a record whose message
// ("type=executeInPelkSync;data=" + Base64) would be longer goes as the
// prompt's default text instead, which arrives whole, under the message
// kSyncPromptInDefault. Either way the prompt's request, with the frame's
// URL, must stay under the message limit, or Chromium ends the renderer.
#ifndef PELK_BRIDGE_CALL_LIMITS_H_
#define PELK_BRIDGE_CALL_LIMITS_H_

#include <cstddef>
#include <cstdint>

#include "include/cef_v8.h"

namespace pelk {

struct SyncPromptForm {
  bool in_default_text = false;  // the second form
  size_t message_length = 0;     // UTF-16 units of the prompt's message
  size_t default_length = 0;     // UTF-16 units of its default text
};

// The form that a record of |record_size| bytes travels in.
SyncPromptForm SyncPromptFormFor(size_t record_size);

// The prompt request's size, as counted against the message limit, for a
// record of |record_size| bytes in a frame whose URL has |url_length| units.
uint64_t SyncPromptBytes(size_t record_size, size_t url_length);

// The largest record whose prompt stays under the message limit in a frame
// whose URL has |url_length| units (0 when not even an empty call fits).
size_t MaxSyncRecordSize(size_t url_length);

// The page's error for a synchronous call whose record of |record_size|
// bytes needs a prompt of |prompt_bytes|.
CefString SyncCallTooLargeError(uint64_t record_size, uint64_t prompt_bytes);

// The page's error for an executeInPelk call whose message would be
// |message_bytes|.
CefString AsyncCallTooLargeError(uint64_t message_bytes);

}  // namespace pelk

#endif  // PELK_BRIDGE_CALL_LIMITS_H_
