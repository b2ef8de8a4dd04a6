// The awaited evaluation's messages: "EvaluateJavaScriptAwait" to a frame,
// and "EvaluateJavaScriptAwaitResult" back from it, in either of its forms
// (an argument list, or a shared-memory region with a header; see
// wire_format.h).
//
//   const std::string id = pelk_hostkit::NewAwaitRequestId();
//   awaited.Add(id, timeout, callback);     // AwaitedEvaluations
//   frame->SendProcessMessage(PID_RENDERER,
//                             CreateAwaitMessage(id, script, &error));
//   ...in CefClient::OnProcessMessageReceived:
//   if (message->GetName() == pelk_wire::kAwaitResultMessageName) {
//     AwaitResultText result = ReadAwaitResultText(message);
//     if (result.ok) awaited.Deliver(result.id, result.json());
//     else if (!result.id.empty()) awaited.Fail(result.id, result.error);
//   }
#ifndef PELK_HOSTKIT_CEF_AWAIT_MESSAGE_H_
#define PELK_HOSTKIT_CEF_AWAIT_MESSAGE_H_

#include <string>
#include <string_view>

#include "include/cef_process_message.h"
#include "pelk_hostkit/await_outcome.h"

namespace pelk_hostkit {

// Entry 0 |id|, entry 1 |script| (UTF-8). Null, with |error| set, for a
// message Chromium could not carry.
CefRefPtr<CefProcessMessage> CreateAwaitMessage(const std::string& id,
                                                const std::string& script,
                                                std::string* error);

// The id and the outcome's JSON text of a result message, unparsed.
struct AwaitResultText {
  bool ok = false;
  // Whenever it could be read, also when the rest could not.
  std::string id;
  // Without |ok|: why, in one line ("the region of 20 bytes is shorter than
  // the 12 + 4 + 9 its header gives").
  std::string error;

  // The JSON text: in the region itself for the shared form (no copy; it
  // lives as long as this object), or the list's string.
  std::string_view json() const {
    return region ? std::string_view(region_text, region_length)
                  : std::string_view(list_text);
  }

  // What json() reads from.
  CefRefPtr<CefSharedMemoryRegion> region;
  const char* region_text = nullptr;
  size_t region_length = 0;
  std::string list_text;
};

AwaitResultText ReadAwaitResultText(CefRefPtr<CefProcessMessage> message);

// The same, with the outcome read (ParseAwaitOutcome, on this thread).
struct AwaitResult {
  bool ok = false;
  std::string id;
  AwaitOutcome outcome;
  std::string error;
};

AwaitResult ReadAwaitResult(CefRefPtr<CefProcessMessage> message);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_CEF_AWAIT_MESSAGE_H_
