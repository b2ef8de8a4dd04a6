/*
 * Sends the reply's message or, if that cannot be made, a rejection under the same call id.
 */
#include "async_reply.h"

#include "include/cef_process_message.h"
#include "pelk_hostkit/cef/async_call_message.h"

bool SendAsyncReply(CefRefPtr<CefFrame> frame,
                    const pelk_hostkit::AsyncReply& reply,
                    std::string* reason) {
  CefRefPtr<CefProcessMessage> message =
      pelk_hostkit::CreateAsyncReplyMessage(reply, reason);
  if (message) {
    frame->SendProcessMessage(PID_RENDERER, message);
    return true;
  }
  // Kept apart from |reason|, which must still hold the reply's own error for the caller.
  std::string error;
  message = pelk_hostkit::CreateAsyncRejectMessage(
      reply.id, "the host's reply could not be sent: " + *reason, &error);
  if (message)
    frame->SendProcessMessage(PID_RENDERER, message);
  return false;
}
