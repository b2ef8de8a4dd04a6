// The entries of an "executeInPelk" message in the host kit's terms: the
// kit's CEF side has the conversion; this name stays for earlier users.
#ifndef PELK_HOST_INTEGRATION_MESSAGE_VALUES_H_
#define PELK_HOST_INTEGRATION_MESSAGE_VALUES_H_

#include "pelk_hostkit/cef/message_values.h"

using pelk_hostkit::ReadMessageValues;

#endif  // PELK_HOST_INTEGRATION_MESSAGE_VALUES_H_
