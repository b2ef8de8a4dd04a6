#include "tools/hostsim/wire_json.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "tools/hostsim/json_writer.h"

namespace hostsim {

using nlohmann::json;

json WireToJson(const cefsim::WireValue& value) {
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, bool> ||
                             std::is_same_v<T, int32_t>) {
          return v;
        } else if constexpr (std::is_same_v<T, double>) {
          if (std::isnan(v)) return "NaN";
          if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
          return v;
        } else {
          return Utf16ToUtf8(v);
        }
      },
      value);
}

json WireListToJson(const cefsim::WireValueList& values) {
  json list = json::array();
  for (const cefsim::WireValue& value : values)
    list.push_back(WireToJson(value));
  return list;
}

bool JsonToWire(const json& value, cefsim::WireValue* out,
                std::string* error) {
  switch (value.type()) {
    case json::value_t::null:
      *out = std::monostate();
      return true;
    case json::value_t::boolean:
      *out = value.get<bool>();
      return true;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      if (value.is_number_unsigned()
              ? value.get<uint64_t>() <= uint64_t(INT32_MAX)
              : (value.get<int64_t>() >= INT32_MIN &&
                 value.get<int64_t>() <= INT32_MAX)) {
        *out = static_cast<int32_t>(value.get<int64_t>());
      } else {
        *out = value.get<double>();
      }
      return true;
    case json::value_t::number_float:
      *out = value.get<double>();
      return true;
    case json::value_t::string:
      *out = Utf8ToUtf16(value.get_ref<const std::string&>());
      return true;
    default:
      *error = "the channel carries no lists or dictionaries yet";
      return false;
  }
}

}  // namespace hostsim
