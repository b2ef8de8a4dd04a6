/*
 * Turns the entries of an incoming call message into an id with arguments, and builds the reply
 * that goes back under the same id. DecodeAsyncCall reports a malformed call through its error
 * text. FulfilAsyncCall and RejectAsyncCall make the two kinds of reply, which differ only in the
 * fulfilled flag and in a rejection's value being its message. CheckAsyncReply measures a reply
 * against the size and depth limits, with AddValueBytes doing the recursive count.
 */
#include "pelk_hostkit/async_call.h"

#include <cstring>
#include <utility>

#include "pelk_hostkit/wire_format.h"

namespace pelk_hostkit {

AsyncCallDecode DecodeAsyncCall(std::vector<Value> entries) {
  AsyncCallDecode decode;
  if (entries.size() <= pelk_wire::kAsyncCallIdIndex) {
    decode.error = "the call has no id";
    return decode;
  }
  const Value& id = entries[pelk_wire::kAsyncCallIdIndex];
  if (!id.is_int()) {
    decode.error = std::string("call id is a ") + TypeName(id.type()) +
                   ", not an int";
    return decode;
  }
  if (id.int_value() <= 0) {
    decode.error =
        "call id " + std::to_string(id.int_value()) + " is not above 0";
    return decode;
  }
  // The id is copied out before the erase, because |id| refers into |entries| and the erase shifts
  // or destroys what it refers to.
  decode.call.id = id.int_value();
  entries.erase(entries.begin(),
                entries.begin() + pelk_wire::kAsyncCallFirstArgumentIndex);
  decode.call.arguments = std::move(entries);
  decode.ok = true;
  return decode;
}

std::vector<Value> AsyncReply::Entries() const {
  std::vector<Value> entries(3);
  entries[pelk_wire::kAsyncReplyIdIndex] = Value(id);
  entries[pelk_wire::kAsyncReplyFulfilledIndex] = Value(fulfilled);
  // Copied, not moved, so the reply stays whole and can be measured or turned into entries again.
  entries[pelk_wire::kAsyncReplyValueIndex] = value;
  return entries;
}

uint64_t AsyncReply::bytes() const {
  ProcessMessageSize size(
      std::strlen(pelk_wire::kAsyncReplyMessageName));
  size.AddEntry();  // the id
  size.AddEntry();  // fulfilled
  AddValueBytes(value, &size);
  return size.bytes();
}

size_t AsyncReply::depth() const { return ValueDepth(value); }

AsyncReply FulfilAsyncCall(int32_t id, Value value) {
  AsyncReply reply;
  reply.id = id;
  reply.fulfilled = true;
  reply.value = std::move(value);
  return reply;
}

AsyncReply RejectAsyncCall(int32_t id, std::string message) {
  AsyncReply reply;
  reply.id = id;
  reply.fulfilled = false;
  reply.value = Value(std::move(message));
  return reply;
}

// Writes |error| only when it returns false. A depth equal to the limit still passes.
bool CheckAsyncReply(const AsyncReply& reply, std::string* error) {
  const uint64_t bytes = reply.bytes();
  if (!FitsMessageLimit(bytes)) {
    *error = "a reply of " + std::to_string(bytes) +
             " bytes reaches Chromium's limit of " +
             std::to_string(kMessageSizeLimit);
    return false;
  }
  const size_t depth = reply.depth();
  if (depth > pelk_wire::kMaxValueDepth) {
    *error = "a reply value nested " + std::to_string(depth) +
             " deep is deeper than the limit of " +
             std::to_string(pelk_wire::kMaxValueDepth);
    return false;
  }
  return true;
}

// The one place that counts nested values, as a list or dictionary entry
// and then each of its own entries.
void AddValueBytes(const Value& value, ProcessMessageSize* size) {
  switch (value.type()) {
    case Value::Type::kString:
      size->AddString(value.string_value().size());
      return;
    case Value::Type::kArray:
      size->AddEntry();
      for (const Value& entry : value.array()) AddValueBytes(entry, size);
      return;
    case Value::Type::kObject:
      // The object costs one entry, and each member adds its key as a string plus its value: {"k":
      // 5} counts an entry, a string of 1 and an entry.
      size->AddEntry();
      for (const Value::Member& member : value.object()) {
        size->AddString(member.first.size());
        AddValueBytes(member.second, size);
      }
      return;
    default:
      size->AddEntry();
      return;
  }
}

}  // namespace pelk_hostkit
