/*
 * Reads the JSON outcome of an awaited evaluation into an AwaitOutcome, makes request ids, and
 * splits a binary region into its id and JSON text. ParseAwaitOutcome accepts exactly one of three
 * envelopes: a value with its type, an exception, or an error with code and message. The Read
 * helpers return false with an error text on the first mismatch, and Refuse turns that text into
 * the failed parse. ReadAwaitRegion only cuts the region up by the lengths in its header and does
 * not look at the JSON.
 */
#include "pelk_hostkit/await_outcome.h"

#include <atomic>
#include <initializer_list>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>

#include "pelk_hostkit/json.h"
#include "pelk_hostkit/wire_format.h"
#include "random.h"

namespace pelk_hostkit {

namespace {

// The partly filled outcome of the caller is dropped here in favour of a fresh parse that carries
// only the error. ok is set to true in one place, the end of ParseAwaitOutcome.
AwaitOutcomeParse Refuse(std::string error) {
  AwaitOutcomeParse parse;
  parse.error = std::move(error);
  return parse;
}

std::string Member(const char* name) {
  return std::string("member \"") + name + "\"";
}

// Checks that |object| holds only members named in |names|.
bool OnlyMembers(const Value& object, std::initializer_list<const char*> names,
                 std::string* error) {
  for (const Value::Member& member : object.object()) {
    bool known = false;
    for (const char* name : names) known = known || member.first == name;
    if (!known) {
      *error = "unexpected member \"" + member.first + "\" in the outcome";
      return false;
    }
  }
  return true;
}

// Writes |out| only on success, and words a missing member differently from one of the wrong type.
bool ReadString(const Value& object, const char* name, std::string* out,
                std::string* error) {
  const Value* v = object.Find(name);
  if (!v || !v->is_string()) {
    *error = Member(name) + (v ? " is not a string" : " is missing");
    return false;
  }
  *out = v->string_value();
  return true;
}

// A present member that is null or a non-negative whole number.
bool ReadPosition(const Value& object, const char* name,
                  std::optional<int32_t>* out, std::string* error) {
  const Value* v = object.Find(name);
  if (!v) {
    *error = Member(name) + " is missing";
    return false;
  }
  // Null means the position is unknown, and |out| keeps what it had, which is an empty optional in
  // a fresh outcome. Zero is accepted as a position.
  if (v->is_null()) return true;
  if (!v->is_int() || v->int_value() < 0) {
    *error = Member(name) + " is not a line or column number";
    return false;
  }
  *out = v->int_value();
  return true;
}

// Fills |out| as it goes, so a failure can leave it half written; the caller then discards the
// whole outcome. Members it does not know are ignored here, unlike those at the top level of the
// envelope.
bool ReadException(const Value& e, AwaitException* out, std::string* error) {
  if (!e.is_object()) {
    *error = Member("exception") + " is not an object";
    return false;
  }
  std::string kind;
  if (!ReadString(e, "kind", &kind, error)) return false;
  if (kind == "thrown") {
    out->kind = AwaitException::Kind::kThrown;
  } else if (kind == "rejected") {
    out->kind = AwaitException::Kind::kRejected;
  } else {
    *error = "exception kind \"" + kind + "\" is neither thrown nor rejected";
    return false;
  }
  if (!ReadString(e, "name", &out->name, error) ||
      !ReadString(e, "message", &out->message, error) ||
      !ReadPosition(e, "line", &out->line, error) ||
      !ReadPosition(e, "column", &out->column, error))
    return false;
  // The member has to be present even when there is no stack, in which case it is null and
  // |out->stack| stays as it was.
  const Value* stack = e.Find("stack");
  if (!stack || !(stack->is_null() || stack->is_string())) {
    *error = Member("stack") + (stack ? " is neither a string nor null"
                                      : " is missing");
    return false;
  }
  if (stack->is_string()) out->stack = stack->string_value();
  // The thrown value is optional, and its absence is not an error.
  if (const Value* value = e.Find("value")) out->value = *value;
  return true;
}

}  // namespace

AwaitOutcomeParse ParseAwaitOutcome(std::string_view json) {
  // The size is checked before the reader runs, so an oversized text costs no parsing.
  if (json.size() > pelk_wire::kMaxAwaitJsonBytes) {
    return Refuse("an outcome of " + std::to_string(json.size()) +
                  " bytes is above the limit of " +
                  std::to_string(pelk_wire::kMaxAwaitJsonBytes));
  }
  // The envelope adds up to two levels ({"exception": {"value": V}}).
  JsonParse parsed = ParseJson(json, pelk_wire::kMaxValueDepth + 2);
  if (!parsed.ok) return Refuse(std::move(parsed.error));
  Value& top = parsed.value;
  if (!top.is_object()) return Refuse("the outcome is not a JSON object");

  AwaitOutcomeParse parse;
  AwaitOutcome& outcome = parse.outcome;
  std::string error;
  // Either member alone selects this envelope, so {"type": "x"} is told that its value is missing
  // rather than that type is unexpected. A mix such as {"value": 1, "error": {}} fails in
  // OnlyMembers.
  if (top.Find("value") || top.Find("type")) {
    if (!OnlyMembers(top, {"value", "type"}, &error)) return Refuse(error);
    Value* value = nullptr;
    // Looked up through the mutable object so that the value can be moved out below instead of
    // copied.
    for (Value::Member& member : *top.mutable_object())
      if (member.first == "value") value = &member.second;
    if (!value) return Refuse(Member("value") + " is missing");
    if (!ReadString(top, "type", &outcome.type, &error)) return Refuse(error);
    // The reader let the other envelope's extra level through.
    if (ValueDepth(*value) > pelk_wire::kMaxValueDepth)
      return Refuse("the value nests deeper than the limit of " +
                    std::to_string(pelk_wire::kMaxValueDepth));
    outcome.kind = AwaitOutcome::Kind::kValue;
    outcome.value = std::move(*value);
  } else if (const Value* e = top.Find("exception")) {
    if (!OnlyMembers(top, {"exception"}, &error)) return Refuse(error);
    if (!ReadException(*e, &outcome.exception, &error)) return Refuse(error);
    outcome.kind = AwaitOutcome::Kind::kException;
  } else if (const Value* f = top.Find("error")) {
    if (!OnlyMembers(top, {"error"}, &error)) return Refuse(error);
    if (!f->is_object()) return Refuse(Member("error") + " is not an object");
    if (!ReadString(*f, "code", &outcome.error_code, &error) ||
        !ReadString(*f, "message", &outcome.error_message, &error))
      return Refuse(error);
    outcome.kind = AwaitOutcome::Kind::kError;
  } else {
    // The empty object is handled apart because the other message names the first member, which
    // has to exist.
    return Refuse(top.size() == 0
                      ? std::string("the outcome is an empty object")
                      : "unexpected member \"" + top.object()[0].first +
                            "\" in the outcome");
  }
  parse.ok = true;
  return parse;
}

// Gives a fixed prefix, 16 hex digits drawn once per process, and a running number. The digits
// keep processes apart and the number keeps calls within one process apart.
std::string NewAwaitRequestId() {
  static std::once_flag once;
  static char prefix[17];
  // Concurrent first callers wait here until the prefix is complete, so none can read it half
  // written.
  std::call_once(once, [] {
    static const char kHex[] = "0123456789abcdef";
    uint32_t words[2] = {0, 0};
    for (uint32_t& word : words) {
      // Without the system's source, still unique in this process.
      if (!DrawRandomNumber(&word))
        word = static_cast<uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }
    // Eight digits come from each word, highest four bits first: i = 0 shifts words[0] by 28, i =
    // 7 by 0, and i = 8 starts on words[1]. A word of 0x1A2B3C4D becomes 1a2b3c4d.
    for (int i = 0; i < 16; ++i)
      prefix[i] = kHex[words[i / 8] >> (28 - 4 * (i % 8)) & 15];
    prefix[16] = '\0';
  });
  // Relaxed order is enough, since the increment itself gives each caller a different number and
  // no other data depends on it. The first id ends in -1.
  static std::atomic<uint64_t> count{0};
  return std::string("pelk-await-") + prefix + "-" +
         std::to_string(count.fetch_add(1, std::memory_order_relaxed) + 1);
}

// On success |id| is a copy but |json_text| points into |region|, so the region's memory has to
// outlive its use. On failure neither is written. Bytes after the JSON text are ignored.
bool ReadAwaitRegion(std::string_view region, std::string* id,
                     std::string_view* json_text, std::string* error) {
  const size_t header = pelk_wire::kAwaitRegionHeaderSize;
  if (region.size() < header) {
    *error = "the region of " + std::to_string(region.size()) +
             " bytes is shorter than its header of " + std::to_string(header);
    return false;
  }
  // Goes from the last byte down to the first, so the bytes 05 01 00 00 give 1 * 256 + 5 = 261 on
  // a machine of either byte order. The unsigned cast keeps a byte above 127 from being
  // sign-extended over the others.
  auto little_endian = [&region](size_t at, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = bytes; i > 0; --i)
      value = value << 8 | static_cast<unsigned char>(region[at + i - 1]);
    return value;
  };
  const uint64_t id_bytes =
      little_endian(pelk_wire::kAwaitRegionIdLengthOffset, 4);
  const uint64_t json_bytes =
      little_endian(pelk_wire::kAwaitRegionJsonLengthOffset, 8);
  // Cannot wrap below zero, because the header was found to fit above. With room for 10 bytes and
  // an id of 4, a JSON length of 6 passes and 7 is refused.
  const uint64_t room = region.size() - header;
  // Each count on its own first, so that their sum cannot wrap.
  if (id_bytes > room || json_bytes > room - id_bytes) {
    *error = "the region of " + std::to_string(region.size()) +
             " bytes is shorter than the " + std::to_string(header) + " + " +
             std::to_string(id_bytes) + " + " + std::to_string(json_bytes) +
             " its header gives";
    return false;
  }
  id->assign(region.substr(header, static_cast<size_t>(id_bytes)));
  *json_text = region.substr(header + static_cast<size_t>(id_bytes),
                             static_cast<size_t>(json_bytes));
  return true;
}

}  // namespace pelk_hostkit
