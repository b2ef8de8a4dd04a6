/*
 * Builds the awaited-evaluation request and reads its result, which arrives either in a
 * shared-memory region or in an argument list. ReadAwaitResultText picks the form and leaves the
 * JSON unparsed; ReadAwaitResult builds on it and parses the outcome as well. Both hand back the
 * id as soon as it is known, even on failure, so that the host can fail the matching request.
 */
#include "pelk_hostkit/cef/await_message.h"

#include <cstdint>
#include <cstring>

#include "pelk_hostkit/await_outcome.h"
#include "pelk_hostkit/message_size.h"
#include "pelk_hostkit/wire_format.h"
#include "string_pair_message.h"

namespace pelk_hostkit {

namespace {

// An invalid or unmapped region is passed on as an empty view, so no null pointer reaches the
// parser. The id goes straight into |result| and therefore survives a later refusal, such as that
// of an oversized outcome.
void ReadRegion(CefRefPtr<CefSharedMemoryRegion> region,
                AwaitResultText* result) {
  const size_t size = region->IsValid() ? region->Size() : 0;
  const char* memory =
      static_cast<const char*>(region->IsValid() ? region->Memory() : nullptr);
  std::string_view json_text;
  if (!ReadAwaitRegion(std::string_view(memory ? memory : "", memory ? size : 0),
                       &result->id, &json_text, &result->error))
    return;
  if (json_text.size() > pelk_wire::kMaxAwaitJsonBytes) {
    result->error = "an outcome of " + std::to_string(json_text.size()) +
                    " bytes is above the limit of " +
                    std::to_string(pelk_wire::kMaxAwaitJsonBytes);
    return;
  }
  // |region_text| points into the mapping, so the region reference has to be kept beside it;
  // without it the view would dangle.
  result->region = region;
  result->region_text = json_text.data();
  result->region_length = json_text.size();
  result->ok = true;
}

}  // namespace

CefRefPtr<CefProcessMessage> CreateAwaitMessage(const std::string& id,
                                                const std::string& script,
                                                std::string* error) {
  // CreateStringPairMessage hard-codes entries 0 and 1, so a change of the wire indices must break
  // the build here.
  static_assert(pelk_wire::kAwaitIdIndex == 0 &&
                pelk_wire::kAwaitScriptIndex == 1);
  return CreateStringPairMessage(pelk_wire::kAwaitMessageName, id, script,
                                 error);
}

AwaitResultText ReadAwaitResultText(CefRefPtr<CefProcessMessage> message) {
  AwaitResultText result;
  if (!message || !message->IsValid() ||
      message->GetName().ToString() != pelk_wire::kAwaitResultMessageName) {
    result.error = std::string("not an \"") +
                   pelk_wire::kAwaitResultMessageName + "\" message";
    return result;
  }
  // Tried first, because a message in the shared form has no argument list to read.
  if (CefRefPtr<CefSharedMemoryRegion> region =
          message->GetSharedMemoryRegion()) {
    ReadRegion(region, &result);
    return result;
  }
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  if (!list) {
    result.error = "the message has neither an argument list nor a region";
    return result;
  }
  if (list->GetType(pelk_wire::kAwaitIdIndex) != VTYPE_STRING) {
    result.error = "entry 0 (the request id) is not a string";
    return result;
  }
  // Stored before entry 1 is checked, so a bad outcome entry can still be reported against its
  // request.
  result.id = list->GetString(pelk_wire::kAwaitIdIndex).ToString();
  if (list->GetType(pelk_wire::kAwaitJsonIndex) != VTYPE_STRING) {
    result.error = "entry 1 (the outcome) is not a string";
    return result;
  }
  result.list_text = list->GetString(pelk_wire::kAwaitJsonIndex).ToString();
  result.ok = true;
  return result;
}

AwaitResult ReadAwaitResult(CefRefPtr<CefProcessMessage> message) {
  AwaitResultText text = ReadAwaitResultText(message);
  AwaitResult result;
  result.id = std::move(text.id);
  if (!text.ok) {
    result.error = std::move(text.error);
    return result;
  }
  // json() is a view into |text|, which must stay alive through the parse. Moving its id out above
  // does not touch the storage that the view reads.
  AwaitOutcomeParse parse = ParseAwaitOutcome(text.json());
  if (!parse.ok) {
    result.error = std::move(parse.error);
    return result;
  }
  result.outcome = std::move(parse.outcome);
  result.ok = true;
  return result;
}

}  // namespace pelk_hostkit
