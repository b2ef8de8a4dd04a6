// The example's one-line forms of the values the host kit hands over.
#ifndef PELK_HOST_INTEGRATION_VALUE_TEXT_H_
#define PELK_HOST_INTEGRATION_VALUE_TEXT_H_

#include <string>
#include <vector>

#include "pelk_hostkit/argument_record.h"
#include "pelk_hostkit/awaited_evaluations.h"
#include "pelk_hostkit/message_value.h"
#include "pelk_hostkit/value.h"

// Values joined by ", ": strings quoted, numbers as JavaScript prints them
// where that is short ("42", "2.5"), null as null.
std::string MessageValuesText(const pelk_hostkit::MessageValues& values);
std::string RecordValuesText(
    const std::vector<pelk_hostkit::RecordValue>& values);

// Whole values (an async call's arguments) as JSON, joined by ", ".
std::string ValuesJsonText(const std::vector<pelk_hostkit::Value>& values);

// An awaited evaluation's outcome in one line: "object {...}" (its type and
// value; "string, 100002 bytes of JSON" for a long one), "rejected
// RangeError: out of range", "error no_context: ...", or
// how the request ended without one ("timed out").
std::string AwaitedResultText(const pelk_hostkit::AwaitedResult& result);

#endif  // PELK_HOST_INTEGRATION_VALUE_TEXT_H_
