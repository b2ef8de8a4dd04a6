/*
 * Converts message values to JSON and back by recursing through nested lists and dictionaries. The
 * two directions are not exact inverses: a NaN or an infinity leaves as a string and would come
 * back as a string. Going to JSON has no failure result, while the way back stops at the first
 * value it cannot convert and passes false up through every level.
 */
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
          // JSON has no literal for these, and the library would print them as null, the same as
          // an empty value.
          if (std::isnan(v)) return "NaN";
          if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
          return v;
        } else if constexpr (std::is_same_v<T, std::u16string>) {
          return Utf16ToUtf8(v);
        } else if constexpr (std::is_same_v<T,
                                            cefsim::WireBox<cefsim::WireList>>) {
          return WireListToJson(v->items);
        } else {
          // Starting from an explicit object makes an empty dictionary {} and not null. If a key
          // repeats, the later entry wins.
          json object = json::object();
          for (const auto& [key, entry] : v->entries)
            object[Utf16ToUtf8(key)] = WireToJson(entry);
          return object;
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
      // Unsigned values are compared as uint64_t, since 18446744073709551615 read as int64_t would
      // be -1 and pass for an int. 2147483647 stays an int; 2147483648 becomes a double.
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
    case json::value_t::array: {
      cefsim::WireValueList items;
      items.reserve(value.size());
      for (const json& item : value) {
        // The item is converted in place, and |out| is assigned only after the whole array
        // succeeds, so a failure here leaves it untouched.
        items.emplace_back();
        if (!JsonToWire(item, &items.back(), error)) return false;
      }
      *out = cefsim::WireListOf(std::move(items));
      return true;
    }
    case json::value_t::object: {
      std::vector<std::pair<std::u16string, cefsim::WireValue>> entries;
      entries.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) {
        entries.emplace_back(Utf8ToUtf16(it.key()), cefsim::WireValue());
        if (!JsonToWire(it.value(), &entries.back().second, error))
          return false;
      }
      *out = cefsim::WireDictOf(std::move(entries));
      return true;
    }
    // Reached by the library's binary and discarded kinds.
    default:
      *error = "a value of no JSON kind";
      return false;
  }
}

}  // namespace hostsim
