// Sends the reply to one executeInPelkAsync call back to the frame that
// made it. A reply Chromium could not carry, or too deep for the renderer,
// is turned into a rejection naming why, so that the page's Promise still
// settles. The frame may be gone by then: CEF drops the message.
#ifndef PELK_HOST_INTEGRATION_ASYNC_REPLY_H_
#define PELK_HOST_INTEGRATION_ASYNC_REPLY_H_

#include <string>

#include "include/cef_frame.h"
#include "pelk_hostkit/async_call.h"

// False, with |reason| set, when |reply| had to become a rejection (or
// even that could not be made). Any thread.
bool SendAsyncReply(CefRefPtr<CefFrame> frame,
                    const pelk_hostkit::AsyncReply& reply,
                    std::string* reason);

#endif  // PELK_HOST_INTEGRATION_ASYNC_REPLY_H_
