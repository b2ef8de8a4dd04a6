/*
 * Picks the rule that answers an async call: MatchAsyncRule tries the rules in order, holding each
 * one's frame and argument patterns against the call, with ArgsMatch comparing the lists item by
 * item.
 */
#include "tools/hostsim/async_rules.h"

#include "tools/hostsim/expectations.h"

namespace hostsim {

namespace {

bool ArgsMatch(const nlohmann::json& patterns, const nlohmann::json& args,
               bool prefix) {
  if (!args.is_array()) return false;
  // Two patterns match three arguments as a prefix, but not as the whole list.
  if (prefix ? args.size() < patterns.size() : args.size() != patterns.size())
    return false;
  for (size_t i = 0; i < patterns.size(); ++i)
    if (!MatchesValue(patterns[i], args[i])) return false;
  return true;
}

}  // namespace

std::optional<size_t> MatchAsyncRule(const std::vector<AsyncRule>& rules,
                                     const std::u16string& frame,
                                     const nlohmann::json& args) {
  for (size_t i = 0; i < rules.size(); ++i) {
    const AsyncMatch& m = rules[i].match;
    if (m.frame && *m.frame != frame) continue;
    if (m.args && !ArgsMatch(*m.args, args, false)) continue;
    if (m.args_prefix && !ArgsMatch(*m.args_prefix, args, true)) continue;
    return i;
  }
  return std::nullopt;
}

}  // namespace hostsim
