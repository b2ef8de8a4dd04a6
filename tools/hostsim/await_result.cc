#include "tools/hostsim/await_result.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "pelk_hostkit/wire_format.h"

namespace hostsim {

namespace {

using json = nlohmann::ordered_json;

uint64_t LittleEndian(std::string_view bytes, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i)
    v |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

AwaitResult Invalid(std::string why) {
  AwaitResult result;
  result.invalid = std::move(why);
  return result;
}

}  // namespace

// The one place that reads an outcome's text.
AwaitResult ReadAwaitResult(std::string_view json_text) {
  // A lone surrogate, which the renderer writes as its escape, reads as
  // U+FFFD: the transcript's strings are UTF-8.
  json root = json::parse(LoneSurrogateEscapesReplaced(json_text), nullptr,
                          /*allow_exceptions=*/false);
  if (root.is_discarded()) return Invalid("the outcome is not JSON");
  if (!root.is_object() || root.empty())
    return Invalid("the outcome is not an object with one of "
                   "\"value\", \"exception\", \"error\"");
  const bool value = root.contains("value");
  const bool exception = root.contains("exception");
  const bool error = root.contains("error");
  if (value + exception + error != 1)
    return Invalid("the outcome has " +
                   std::string(value + exception + error ? "more than one"
                                                         : "none") +
                   " of \"value\", \"exception\", \"error\"");
  AwaitResult result;
  if (value) {
    if (root.size() != 2 || !root.contains("type") || !root["type"].is_string())
      return Invalid("a value's outcome needs a string \"type\" and nothing "
                     "else");
    result.outcome = AwaitResult::Outcome::kValue;
    result.type = root["type"].get<std::string>();
    result.body = std::move(root["value"]);
    return result;
  }
  if (root.size() != 1)
    return Invalid("an exception's or error's outcome has one member");
  if (exception) {
    if (!root["exception"].is_object())
      return Invalid("\"exception\" is not an object");
    result.outcome = AwaitResult::Outcome::kException;
    result.body = std::move(root["exception"]);
    return result;
  }
  const json& body = root["error"];
  if (!body.is_object() || !body.contains("code") || !body["code"].is_string())
    return Invalid("\"error\" is not an object with a string \"code\"");
  result.outcome = AwaitResult::Outcome::kError;
  result.body = std::move(root["error"]);
  return result;
}

bool ReadAwaitRegion(std::string_view region, std::string* id,
                     std::string_view* json_text, std::string* error) {
  const size_t header = pelk_wire::kAwaitRegionHeaderSize;
  if (region.size() < header) {
    *error = "a region of " + std::to_string(region.size()) +
             " bytes is shorter than its header of " + std::to_string(header);
    return false;
  }
  const uint64_t id_bytes =
      LittleEndian(region, pelk_wire::kAwaitRegionIdLengthOffset, 4);
  const uint64_t json_bytes =
      LittleEndian(region, pelk_wire::kAwaitRegionJsonLengthOffset, 8);
  const uint64_t room = region.size() - header;
  // Each count on its own first, so that their sum cannot wrap.
  if (id_bytes > room || json_bytes > room - id_bytes) {
    *error = "the region's header counts " + std::to_string(id_bytes) +
             " + " + std::to_string(json_bytes) + " bytes, beyond its " +
             std::to_string(room);
    return false;
  }
  id->assign(region.substr(header, id_bytes));
  *json_text = region.substr(header + id_bytes, json_bytes);
  return true;
}

namespace {

template <typename Json>
void Write(const Json& value, JsonWriter* out) {
  using json = Json;
  switch (value.type()) {
    case json::value_t::null:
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
void WriteValue(const nlohmann::ordered_json& value, JsonWriter* out) {
  Write(value, out);
}

}  // namespace hostsim
