/*
 * Converts between a flat CEF argument list and MessageValues, one entry per value in both
 * directions. Reading picks the alternative from the entry's CEF type, and writing picks the
 * setter from the alternative held, so an int and a double stay distinct on the way through.
 */
#include "pelk_hostkit/cef/message_values.h"

#include <type_traits>

namespace pelk_hostkit {

MessageValues ReadMessageValues(CefRefPtr<CefListValue> list) {
  MessageValues values;
  if (!list)
    return values;
  values.reserve(list->GetSize());
  for (size_t i = 0; i < list->GetSize(); ++i) {
    switch (list->GetType(i)) {
      case VTYPE_BOOL:
        values.emplace_back(list->GetBool(i));
        break;
      case VTYPE_INT:
        values.emplace_back(static_cast<int32_t>(list->GetInt(i)));
        break;
      case VTYPE_DOUBLE:
        values.emplace_back(list->GetDouble(i));
        break;
      case VTYPE_STRING:
        values.emplace_back(list->GetString(i).ToString());
        break;
      default:
        // A placeholder is added rather than the entry skipped, so later values keep their index:
        // string, binary, int reads as string, null, int.
        values.emplace_back(std::monostate());
        break;
    }
  }
  return values;
}

bool WriteMessageValues(const MessageValues& values,
                        CefRefPtr<CefListValue> list) {
  // The old entries go first, then the list is sized so that every index set below already exists.
  if (!list || list->IsReadOnly() || !list->Clear() ||
      !list->SetSize(values.size()))
    return false;
  for (size_t i = 0; i < values.size(); ++i) {
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          // The exact type is compared, so a bool is not taken for an int32_t; what remains for
          // the last branch is the string.
          if constexpr (std::is_same_v<T, std::monostate>)
            list->SetNull(i);
          else if constexpr (std::is_same_v<T, bool>)
            list->SetBool(i, value);
          else if constexpr (std::is_same_v<T, int32_t>)
            list->SetInt(i, value);
          else if constexpr (std::is_same_v<T, double>)
            list->SetDouble(i, value);
          else
            list->SetString(i, value);
        },
        values[i]);
  }
  return true;
}

}  // namespace pelk_hostkit
