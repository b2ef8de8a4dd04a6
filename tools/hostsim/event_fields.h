// The transcript's event kinds and the fields each can carry: the one list
// that expectation patterns are checked against when a scenario loads, and
// that the tests hold the transcript writer to.
#ifndef TOOLS_HOSTSIM_EVENT_FIELDS_H_
#define TOOLS_HOSTSIM_EVENT_FIELDS_H_

#include <string>
#include <string_view>

namespace hostsim {

// Whether |kind| is an event of the transcript ("started", "prompt", ...).
bool IsEventKind(std::string_view kind);

// Whether an event of |kind| can carry the top-level field |field|; with an
// empty |kind|, whether any event can.
bool IsEventField(std::string_view kind, std::string_view field);

// The fields of |kind| (or of every event, for an empty |kind|), comma
// separated, for a message.
std::string EventFieldList(std::string_view kind);

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_EVENT_FIELDS_H_
