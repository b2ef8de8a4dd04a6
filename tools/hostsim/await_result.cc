/*
 * Turns an outcome's JSON text into an AwaitResult and prints JSON values through a JsonWriter.
 * ReadAwaitResult leaves the judging of the text to the host kit's parser and then moves the
 * parsed parts into one body, whose shape depends on the outcome. The two WriteValue overloads
 * walk a value recursively, one for nlohmann's type and one for the host kit's; they print the
 * same forms, so a change to one walk belongs in the other too.
 */
#include "tools/hostsim/await_result.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "pelk_hostkit/await_outcome.h"
#include "pelk_hostkit/wire_format.h"

namespace hostsim {

namespace {


// Sets no outcome because a new AwaitResult already starts as kInvalid; |why| is the only thing to
// fill in.
AwaitResult Invalid(std::string why) {
  AwaitResult result;
  result.invalid = std::move(why);
  return result;
}

}  // namespace

// The one place that reads an outcome's text: the host kit's reader, whose
// strictness a real host gets too.
AwaitResult ReadAwaitResult(std::string_view json_text) {
  using pelk_hostkit::Value;
  pelk_hostkit::AwaitOutcomeParse parse =
      pelk_hostkit::ParseAwaitOutcome(json_text);
  AwaitResult result;
  if (!parse.ok) return Invalid(parse.error);
  // Moved out, not copied: an outcome may be a GiB.
  pelk_hostkit::AwaitOutcome& outcome = parse.outcome;
  if (outcome.is_value()) {
    result.outcome = AwaitResult::Outcome::kValue;
    result.type = outcome.type;
    result.body = std::move(outcome.value);
  } else if (outcome.is_exception()) {
    pelk_hostkit::AwaitException& e = outcome.exception;
    result.outcome = AwaitResult::Outcome::kException;
    result.body = Value::NewObject();
    result.body.Set("kind", e.kind == pelk_hostkit::AwaitException::Kind::kThrown
                                ? "thrown"
                                : "rejected");
    result.body.Set("name", e.name);
    result.body.Set("message", e.message);
    // A missing line, column or stack is still written, as null, so these keys are present in each
    // exception body. The thrown value differs: without one, the key "value" is left out, which
    // keeps it apart from a value that is null.
    result.body.Set("line", e.line ? Value(*e.line) : Value());
    result.body.Set("column", e.column ? Value(*e.column) : Value());
    result.body.Set("stack", e.stack ? Value(*e.stack) : Value());
    if (e.value) result.body.Set("value", std::move(*e.value));
  } else {
    result.outcome = AwaitResult::Outcome::kError;
    result.body = Value::NewObject();
    result.body.Set("code", outcome.error_code);
    result.body.Set("message", outcome.error_message);
  }
  return result;
}

namespace {

template <typename Json>
void Write(const Json& value, JsonWriter* out) {
  using json = Json;
  switch (value.type()) {
    case json::value_t::null:
    // These two kinds have no JSON form of their own and print as null.
    case json::value_t::discarded:
    case json::value_t::binary:
      out->Null();
      return;
    case json::value_t::boolean:
      out->Bool(value.template get<bool>());
      return;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
      // A script holds an exact int32 as an int; any other number is a
      // double, and reads as one.
      if (value.is_number_unsigned()
              ? value.template get<uint64_t>() <= uint64_t(INT32_MAX)
              : (value.template get<int64_t>() >= INT32_MIN &&
                 value.template get<int64_t>() <= INT32_MAX)) {
        // The conversion loses nothing: an unsigned value that gets here is at most 2147483647.
        // 3000000000, by contrast, goes out as a double.
        out->Int(value.template get<int64_t>());
      } else {
        out->Double(value.template get<double>());
      }
      return;
    }
    case json::value_t::number_float:
      out->Double(value.template get<double>());
      return;
    case json::value_t::string:
      out->Utf8(value.template get_ref<const std::string&>());
      return;
    case json::value_t::array:
      out->BeginArray();
      for (const json& item : value) Write(item, out);
      out->EndArray();
      return;
    case json::value_t::object:
      out->BeginObject();
      for (auto it = value.begin(); it != value.end(); ++it) {
        out->Key(it.key());
        Write(it.value(), out);
      }
      out->EndObject();
      return;
  }
}

}  // namespace

void WriteValue(const nlohmann::json& value, JsonWriter* out) {
  Write(value, out);
}
// Needs no range check for numbers, unlike the walk above: the host kit's value already says
// whether it is an int or a double.
void WriteValue(const pelk_hostkit::Value& value, JsonWriter* out) {
  using Type = pelk_hostkit::Value::Type;
  switch (value.type()) {
    case Type::kNull:
      out->Null();
      return;
    case Type::kBool:
      out->Bool(value.bool_value());
      return;
    case Type::kInt:
      out->Int(value.int_value());
      return;
    case Type::kDouble:
      out->Double(value.number_value());
      return;
    case Type::kString:
      out->Utf8(value.string_value());
      return;
    case Type::kArray:
      out->BeginArray();
      for (const pelk_hostkit::Value& item : value.array())
        WriteValue(item, out);
      out->EndArray();
      return;
    case Type::kObject:
      out->BeginObject();
      for (const auto& [key, item] : value.object()) {
        out->Key(key);
        WriteValue(item, out);
      }
      out->EndObject();
      return;
  }
}

}  // namespace hostsim
