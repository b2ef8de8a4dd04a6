// Process message values and the JSON the transcript and the scenario use
// for them: an async call's arguments as a rule matches and the transcript
// prints them, a rule's answer as the reply carries it.
#ifndef TOOLS_HOSTSIM_WIRE_JSON_H_
#define TOOLS_HOSTSIM_WIRE_JSON_H_

#include <string>

#include <nlohmann/json.hpp>

#include "cefsim/channel/wire_codec.h"

namespace hostsim {

// null, bool, int, double (NaN and the infinities as the strings "NaN",
// "Infinity", "-Infinity", as the transcript prints them), string, and
// lists and dictionaries as arrays and objects.
nlohmann::json WireToJson(const cefsim::WireValue& value);
nlohmann::json WireListToJson(const cefsim::WireValueList& values);

// A scenario's JSON value as a message carries it: an integer in the
// int32 range as an int, any other number as a double, arrays and objects
// as lists and dictionaries. False with |error| for a value the channel
// cannot carry.
bool JsonToWire(const nlohmann::json& value, cefsim::WireValue* out,
                std::string* error);

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_WIRE_JSON_H_
