// The "EvaluateJavaScript" process message of one request, for
// CefFrame::SendProcessMessage(PID_RENDERER, ...).
#ifndef PELK_HOSTKIT_CEF_EVALUATE_MESSAGE_H_
#define PELK_HOSTKIT_CEF_EVALUATE_MESSAGE_H_

#include <string>

#include "include/cef_process_message.h"

namespace pelk_hostkit {

// Entry 0 the request's ControlBlock name, entry 1 |script| (UTF-8). Null,
// with |error| set, for a message Chromium could not carry: sending it would
// end the browser process.
CefRefPtr<CefProcessMessage> CreateEvaluateMessage(
    const std::string& control_block_name,
    const std::string& script,
    std::string* error);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_CEF_EVALUATE_MESSAGE_H_
