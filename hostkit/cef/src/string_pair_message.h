// The kit's requests to a renderer that carry two strings (a name or id,
// then a script): counted against Chromium's message limit before they are
// built. Internal to the kit's CEF side.
#ifndef PELK_HOSTKIT_CEF_SRC_STRING_PAIR_MESSAGE_H_
#define PELK_HOSTKIT_CEF_SRC_STRING_PAIR_MESSAGE_H_

#include <cstring>
#include <string>

#include "include/cef_process_message.h"
#include "pelk_hostkit/message_size.h"

namespace pelk_hostkit {

// A message named |name| with |first| at entry 0 and |second| at entry 1;
// null with |error| set when Chromium could not carry it.
inline CefRefPtr<CefProcessMessage> CreateStringPairMessage(
    const char* name,
    const std::string& first,
    const std::string& second,
    std::string* error) {
  ProcessMessageSize size(std::strlen(name));
  size.AddString(first.size());
  size.AddString(second.size());
  if (!size.fits()) {
    *error = std::string("an \"") + name + "\" message of " +
             std::to_string(size.bytes()) +
             " bytes reaches Chromium's limit of " +
             std::to_string(kMessageSizeLimit);
    return nullptr;
  }
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetString(0, first);
  arguments->SetString(1, second);
  return message;
}

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_CEF_SRC_STRING_PAIR_MESSAGE_H_
