// The "expect" lists of a scenario, checked against transcript lines.
#ifndef TOOLS_HOSTSIM_EXPECTATIONS_H_
#define TOOLS_HOSTSIM_EXPECTATIONS_H_

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/hostsim/scenario.h"

namespace hostsim {

// One line for each expectation that does not hold over |events|
// (transcript lines, one JSON object each), in the list's order, naming it
// and the event it saw instead: for a pattern that matched nothing, the
// event of the same kind that came closest; for one that must not match, the
// event that did. Empty when all hold.
std::vector<std::string> CheckExpectations(
    const std::vector<Expectation>& expectations,
    const std::vector<const std::string*>& events);

// Whether |event| holds every field of |pattern|: an object in the pattern
// matches an object with at least its keys, each matching; a list matches a
// list of the same length, item by item; numbers by value; anything else by
// equality. Both are JSON texts.
bool MatchesPattern(const std::string& pattern, const std::string& event);
// The same over values already read.
bool MatchesValue(const nlohmann::json& pattern, const nlohmann::json& value);

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_EXPECTATIONS_H_
