/*
 * Holds JSON patterns against transcript lines and words the failures. Matches does the comparing,
 * recursively, for all the public functions. CheckExpectations parses the events once, keeps them
 * at the same indexes as the lines, and looks for the first match of each pattern; when there is
 * none, Closeness picks the event to show. Patterns must be valid JSON, since parsing a bad one
 * throws, while a bad event line does not.
 */
#include "tools/hostsim/expectations.h"

#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/hostsim/json_writer.h"

namespace hostsim {

namespace {

using nlohmann::json;

constexpr size_t kShownEventLength = 400;

bool Matches(const json& pattern, const json& value) {
  if (pattern.is_object()) {
    if (!value.is_object()) return false;
    for (auto it = pattern.begin(); it != pattern.end(); ++it) {
      auto found = value.find(it.key());
      if (found == value.end() || !Matches(it.value(), *found)) return false;
    }
    return true;
  }
  if (pattern.is_array()) {
    if (!value.is_array() || value.size() != pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
      if (!Matches(pattern[i], value[i])) return false;
    return true;
  }
  // Compared as doubles, so the pattern 1 matches 1.0 however the event writes it.
  if (pattern.is_number() && value.is_number())
    return pattern.get<double>() == value.get<double>();
  return pattern == value;
}

// A line that is not JSON becomes a discarded value instead of an exception, and no pattern
// matches that.
json Parse(const std::string& line) {
  return json::parse(LoneSurrogateEscapesReplaced(line), nullptr,
                     /*allow_exceptions=*/false);
}

// The event as the transcript has it, cut to a readable length.
std::string Shown(const std::string& line) {
  std::string text = line;
  if (text.size() > kShownEventLength)
    text = text.substr(0, kShownEventLength) + "...";
  return text;
}

// How many of |pattern|'s fields |event| holds.
size_t Closeness(const json& pattern, const json& event) {
  size_t n = 0;
  for (auto it = pattern.begin(); it != pattern.end(); ++it) {
    auto found = event.find(it.key());
    if (found != event.end() && Matches(it.value(), *found)) ++n;
  }
  return n;
}

}  // namespace

bool MatchesValue(const json& pattern, const json& value) {
  return Matches(pattern, value);
}

bool MatchesPattern(const std::string& pattern, const std::string& event) {
  return Matches(json::parse(pattern), Parse(event));
}

std::vector<std::string> CheckExpectations(
    const std::vector<Expectation>& expectations,
    const std::vector<const std::string*>& events) {
  std::vector<std::string> failures;
  if (expectations.empty()) return failures;
  std::vector<json> parsed;
  parsed.reserve(events.size());
  for (const std::string* line : events) parsed.push_back(Parse(*line));

  for (const Expectation& expectation : expectations) {
    const json pattern = json::parse(expectation.pattern);
    size_t matched = parsed.size();
    // An index equal to parsed.size() stands for "no match yet", which is also what ends the loop
    // at the first match.
    for (size_t i = 0; i < parsed.size() && matched == parsed.size(); ++i)
      if (Matches(pattern, parsed[i])) matched = i;
    if (expectation.absent) {
      if (matched < parsed.size())
        failures.push_back("an event matched {\"none\":" +
                           expectation.pattern +
                           "}: " + Shown(*events[matched]));
      continue;
    }
    if (matched < parsed.size()) continue;
    std::string reason = "no event matched " + expectation.pattern;
    size_t closest = parsed.size();
    size_t best = 0;
    for (size_t i = 0; i < parsed.size(); ++i) {
      const json& event = parsed[i];
      if (!event.is_object()) continue;
      if (pattern.contains("event") && event.value("event", "") != pattern["event"])
        continue;
      const size_t n = Closeness(pattern, event);
      // The first candidate is taken even with no field in common, and a tie keeps the earlier
      // event: counts of 1, 3 and 3 pick the second.
      if (closest == parsed.size() || n > best) closest = i, best = n;
    }
    if (closest < parsed.size())
      reason += "; closest: " + Shown(*events[closest]);
    else if (pattern.contains("event"))
      reason += "; there was no \"" + pattern["event"].get<std::string>() +
                "\" event";
    else
      reason += "; there was no event";
    failures.push_back(std::move(reason));
  }
  return failures;
}

}  // namespace hostsim
