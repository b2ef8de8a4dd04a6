// The host's side of executeInPelkAsync: a call ("executeInPelkAsync",
// entry 0 the call id, then the arguments) decoded into Values, and the
// reply ("executeInPelkAsyncReply": id, fulfilled, value or message) that
// settles the page's Promise. The CEF side (pelk_hostkit/cef/async_call.h)
// turns the list and dictionary values of the messages into these.
#ifndef PELK_HOSTKIT_ASYNC_CALL_H_
#define PELK_HOSTKIT_ASYNC_CALL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pelk_hostkit/message_size.h"
#include "pelk_hostkit/value.h"

namespace pelk_hostkit {

struct AsyncCall {
  // Above 0, unique among the calling renderer's pending calls (two
  // renderers may use the same id: answer to the frame that asked).
  int32_t id = 0;
  // One per argument of the page's call; an argument without a JSON form
  // (undefined, a function) arrives as null.
  std::vector<Value> arguments;
};

struct AsyncCallDecode {
  bool ok = false;
  AsyncCall call;
  // Without |ok|: why, in one line ("call id -3 is not above 0").
  std::string error;
};

// |entries| is the message's whole argument list: entry 0 the call id (an
// int above 0), the rest the arguments.
AsyncCallDecode DecodeAsyncCall(std::vector<Value> entries);

struct AsyncReply {
  int32_t id = 0;
  bool fulfilled = false;
  // Fulfilled: the value the Promise fulfils with. Rejected: the message
  // (a string) of the Error it rejects with.
  Value value;

  // The message's entries in order: id, fulfilled, value.
  std::vector<Value> Entries() const;
  // The message's size as message_size.h counts it, nested values
  // included: send it only when FitsMessageLimit(bytes()) holds (a larger
  // one would end the browser process).
  uint64_t bytes() const;
  bool fits() const { return FitsMessageLimit(bytes()); }
  // The depth of |value|'s deepest array or object (the value itself is
  // at depth 0).
  size_t depth() const;
};

// The reply that fulfils call |id|'s Promise with |value|.
AsyncReply FulfilAsyncCall(int32_t id, Value value);
// The reply that rejects it with new Error(|message|).
AsyncReply RejectAsyncCall(int32_t id, std::string message);

// Checks that |reply| may be sent: it fits Chromium's limit, and its value
// nests no deeper than kMaxValueDepth (deeper, the renderer could not turn
// it into a script value). False with |error| saying why, in one line.
bool CheckAsyncReply(const AsyncReply& reply, std::string* error);

// Adds |value| as one entry of a message to |size|: an array or object
// counts as an entry, then each of its entries (an object's member also by
// its key's bytes, as a string entry counts), all the way down.
void AddValueBytes(const Value& value, ProcessMessageSize* size);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_ASYNC_CALL_H_
