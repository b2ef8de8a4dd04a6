/*
 * Answers questions about event kinds and their fields from one constant table. The three public
 * functions read the same rows, so a new kind or field needs only a change there. The common
 * fields stand apart from the rows and are looked at first.
 */
#include "tools/hostsim/event_fields.h"

#include <array>
#include <set>

namespace hostsim {

namespace {

// The longest row, "evaluate", fills 14 of the 16 places; a row with more than 16 fields does not
// compile.
struct EventKind {
  const char* name;
  // Besides the common ones; the unused rest is null.
  std::array<const char*, 16> fields;
};

// Every event starts with these.
constexpr const char* kCommonFields[] = {"event", "step", "time_ms"};

// One row a kind of event, as README.md's Transcript section describes them.
constexpr EventKind kEventKinds[] = {
    {"started", {"pid", "command_line"}},
    {"message", {"frame", "name", "args", "shared"}},
    {"prompt",
     {"frame", "origin_url", "text", "default", "record", "error", "rule",
      "answer", "refused"}},
    {"handled", {"frame", "name", "result"}},
    {"uncaught", {"frame", "message"}},
    {"console", {"frame", "level", "text"}},
    {"evaluate",
     {"frame", "script", "control_block", "outcome", "reached", "state",
      "result", "result_block", "result_length", "acknowledged", "abandoned",
      "late", "handled", "error"}},
    {"await",
     {"frame", "id", "request_step", "form", "outcome", "type", "value",
      "exception", "error", "reason", "bytes", "sha256", "after_timeout"}},
    {"async_call", {"frame", "id", "args", "rule", "reply", "refused", "delay_ms"}},
    {"async_reply", {"frame", "id", "fulfilled", "value", "message", "late"}},
    {"exit", {"code", "unexpected", "killed"}},
};

const EventKind* Find(std::string_view kind) {
  for (const EventKind& k : kEventKinds)
    if (kind == k.name) return &k;
  return nullptr;
}

}  // namespace

bool IsEventKind(std::string_view kind) { return Find(kind) != nullptr; }

// The common fields are accepted before |kind| is looked at, so "step" is a field even of a kind
// that the table does not have.
bool IsEventField(std::string_view kind, std::string_view field) {
  for (const char* common : kCommonFields)
    if (field == common) return true;
  for (const EventKind& k : kEventKinds) {
    if (!kind.empty() && kind != k.name) continue;
    for (const char* f : k.fields)
      if (f && field == f) return true;
  }
  return false;
}

std::string EventFieldList(std::string_view kind) {
  std::string list;
  std::set<std::string> seen;
  // Rows share names such as "frame", so with an empty |kind| the set keeps each name to its first
  // place in the list.
  auto add = [&](const char* field) {
    if (!seen.insert(field).second) return;
    if (!list.empty()) list += ", ";
    list += field;
  };
  for (const char* common : kCommonFields) add(common);
  for (const EventKind& k : kEventKinds) {
    if (!kind.empty() && kind != k.name) continue;
    for (const char* f : k.fields)
      if (f) add(f);
  }
  return list;
}

}  // namespace hostsim
