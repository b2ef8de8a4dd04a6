// How an awaited evaluation's outcome goes back to the host from the frame
// that received the request: a two-entry list while it is small and fits
// the message limit, else a shared-memory message (no name, no file: it
// works in a sandboxed renderer).
#ifndef PELK_EVALUATE_AWAIT_HAND_OFF_H_
#define PELK_EVALUATE_AWAIT_HAND_OFF_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "include/cef_frame.h"
#include "text/json_text.h"

namespace pelk {

// Whether the list form carries an id of |id_bytes| and a text of
// |json_bytes| (UTF-8).
bool UsesAwaitList(uint64_t id_bytes, uint64_t json_bytes);

// The byte count of the shared form's region, and its layout written into
// |region| (at least that many bytes).
uint64_t AwaitRegionSize(uint64_t id_bytes, uint64_t json_bytes);
void WriteAwaitRegion(const std::string& id, const char* json,
                      size_t json_bytes, uint8_t* region);

// Sends "EvaluateJavaScriptAwaitResult" for request |id| with |text| from
// |frame|. When no shared region can be had, the host gets the error
// "too_large" in the list form instead.
void HandOffAwaitOutcome(CefRefPtr<CefFrame> frame, const CefString& id,
                         const JsonText& text);

}  // namespace pelk

#endif  // PELK_EVALUATE_AWAIT_HAND_OFF_H_
