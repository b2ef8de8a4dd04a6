/*
 * Turns an incoming async page call into an AsyncCall, and a host's answer into the message that
 * settles it. Reading goes through ReadStructuredValues into plain Values and then
 * DecodeAsyncCall, so the depth limit is applied before the entries are interpreted. The two
 * id-based builders wrap their arguments in an AsyncReply and end in the first
 * CreateAsyncReplyMessage, where CheckAsyncReply runs.
 */
#include "pelk_hostkit/cef/async_call_message.h"

#include <vector>

#include "pelk_hostkit/cef/structured_values.h"
#include "pelk_hostkit/wire_format.h"

namespace pelk_hostkit {

AsyncCallDecode ReadAsyncCall(CefRefPtr<CefProcessMessage> message) {
  AsyncCallDecode decode;
  if (!message || !message->IsValid() ||
      message->GetName().ToString() != pelk_wire::kAsyncCallMessageName) {
    decode.error = std::string("not an \"") +
                   pelk_wire::kAsyncCallMessageName + "\" message";
    return decode;
  }
  // Read from entry 0, so that the decoder gets the call's id along with its arguments.
  std::vector<Value> entries;
  if (!ReadStructuredValues(message->GetArgumentList(), 0, &entries,
                            &decode.error))
    return decode;
  return DecodeAsyncCall(std::move(entries));
}

CefRefPtr<CefProcessMessage> CreateAsyncReplyMessage(const AsyncReply& reply,
                                                     std::string* error) {
  if (!CheckAsyncReply(reply, error)) return nullptr;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(pelk_wire::kAsyncReplyMessageName);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  // The chain stops at the first refused entry, and the partly filled message is dropped, not
  // returned. |error| is written without a null check, so callers must pass one.
  if (!arguments->SetInt(pelk_wire::kAsyncReplyIdIndex, reply.id) ||
      !arguments->SetBool(pelk_wire::kAsyncReplyFulfilledIndex,
                          reply.fulfilled) ||
      !WriteStructuredValue(arguments, pelk_wire::kAsyncReplyValueIndex,
                            reply.value)) {
    *error = "the reply's value could not be set in the message";
    return nullptr;
  }
  return message;
}

CefRefPtr<CefProcessMessage> CreateAsyncReplyMessage(int32_t id,
                                                     const Value& value,
                                                     std::string* error) {
  return CreateAsyncReplyMessage(FulfilAsyncCall(id, value), error);
}

CefRefPtr<CefProcessMessage> CreateAsyncRejectMessage(
    int32_t id, const std::string& message, std::string* error) {
  return CreateAsyncReplyMessage(RejectAsyncCall(id, message), error);
}

}  // namespace pelk_hostkit
