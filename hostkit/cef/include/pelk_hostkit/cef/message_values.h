// A process message's argument list in the host kit's terms, both ways: the
// entries of "executeInPelk" as MessageValues, and MessageValues as the
// entries of a host's own message.
#ifndef PELK_HOSTKIT_CEF_MESSAGE_VALUES_H_
#define PELK_HOSTKIT_CEF_MESSAGE_VALUES_H_

#include "include/cef_values.h"
#include "pelk_hostkit/message_value.h"

namespace pelk_hostkit {

// One value per entry, by GetType(); an entry of a type the renderer never
// writes (binary, dictionary, list) reads as null. Empty for a null list.
MessageValues ReadMessageValues(CefRefPtr<CefListValue> list);

// Replaces |list|'s entries with |values| (strings as UTF-8). False when the
// list is null or read-only.
bool WriteMessageValues(const MessageValues& values,
                        CefRefPtr<CefListValue> list);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_CEF_MESSAGE_VALUES_H_
