// The example's one-line forms of the values the host kit hands over.
#ifndef PELK_HOST_INTEGRATION_VALUE_TEXT_H_
#define PELK_HOST_INTEGRATION_VALUE_TEXT_H_

#include <string>
#include <vector>

#include "pelk_hostkit/argument_record.h"
#include "pelk_hostkit/message_value.h"

// Values joined by ", ": strings quoted, numbers as JavaScript prints them
// where that is short ("42", "2.5"), null as null.
std::string MessageValuesText(const pelk_hostkit::MessageValues& values);
std::string RecordValuesText(
    const std::vector<pelk_hostkit::RecordValue>& values);

#endif  // PELK_HOST_INTEGRATION_VALUE_TEXT_H_
