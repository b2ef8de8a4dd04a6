// The async page call's messages: "executeInPelkAsync" from a frame, read
// into an AsyncCall, and "executeInPelkAsyncReply" back to that same frame.
//
//   ...in CefClient::OnProcessMessageReceived:
//   if (message->GetName() == pelk_wire::kAsyncCallMessageName) {
//     AsyncCallDecode call = ReadAsyncCall(message);
//     if (!call.ok) return true;  // nothing to answer
//     ...later, on any thread:
//     frame->SendProcessMessage(PID_RENDERER,
//         CreateAsyncReplyMessage(call.call.id, Value("done"), &error));
//   }
#ifndef PELK_HOSTKIT_CEF_ASYNC_CALL_MESSAGE_H_
#define PELK_HOSTKIT_CEF_ASYNC_CALL_MESSAGE_H_

#include <cstdint>
#include <string>

#include "include/cef_process_message.h"
#include "pelk_hostkit/async_call.h"

namespace pelk_hostkit {

// A call's id and arguments; not |ok| for another message, a bad id, or
// arguments nested deeper than kMaxAsyncCallDepth.
AsyncCallDecode ReadAsyncCall(CefRefPtr<CefProcessMessage> message);

// The reply message, or null with |error| set when CheckAsyncReply refuses
// it (too large for Chromium, too deep for the renderer): the host then
// answers otherwise, a rejection say, or the page's Promise never settles.
CefRefPtr<CefProcessMessage> CreateAsyncReplyMessage(const AsyncReply& reply,
                                                     std::string* error);
// Fulfils call |id| with |value|.
CefRefPtr<CefProcessMessage> CreateAsyncReplyMessage(int32_t id,
                                                     const Value& value,
                                                     std::string* error);
// Rejects call |id| with new Error(|message|).
CefRefPtr<CefProcessMessage> CreateAsyncRejectMessage(
    int32_t id, const std::string& message, std::string* error);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_CEF_ASYNC_CALL_MESSAGE_H_
