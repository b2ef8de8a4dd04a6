#include "pelk_hostkit/cef/evaluate_message.h"

#include "pelk_hostkit/message_value.h"
#include "pelk_hostkit/wire_format.h"

namespace pelk_hostkit {

CefRefPtr<CefProcessMessage> CreateEvaluateMessage(
    const std::string& control_block_name,
    const std::string& script,
    std::string* error) {
  ProcessMessageSize size(std::char_traits<char>::length(
      pelk_wire::kEvaluateMessageName));
  size.AddString(control_block_name.size());
  size.AddString(script.size());
  if (!size.fits()) {
    *error = "an \"EvaluateJavaScript\" message of " +
             std::to_string(size.bytes()) +
             " bytes reaches Chromium's limit of " +
             std::to_string(kMessageSizeLimit);
    return nullptr;
  }
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(pelk_wire::kEvaluateMessageName);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetString(pelk_wire::kEvaluateControlBlockIndex,
                       control_block_name);
  arguments->SetString(pelk_wire::kEvaluateScriptIndex, script);
  return message;
}

}  // namespace pelk_hostkit
