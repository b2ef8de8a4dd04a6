// The entries of an "executeInPelk" message in the host kit's terms.
#ifndef PELK_HOST_INTEGRATION_MESSAGE_VALUES_H_
#define PELK_HOST_INTEGRATION_MESSAGE_VALUES_H_

#include "include/cef_values.h"
#include "pelk_hostkit/message_value.h"

// One value per entry; an entry of another type than the renderer writes
// (binary, dictionary, list) reads as null.
pelk_hostkit::MessageValues ReadMessageValues(CefRefPtr<CefListValue> list);

#endif  // PELK_HOST_INTEGRATION_MESSAGE_VALUES_H_
