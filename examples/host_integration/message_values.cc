/*
 * Copies a message's argument list into typed values, one for each entry in the same order; a null
 * list gives none.
 */
#include "message_values.h"

pelk_hostkit::MessageValues ReadMessageValues(CefRefPtr<CefListValue> list) {
  pelk_hostkit::MessageValues values;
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
        // Null and the kinds not handled above become an empty value, so that later arguments keep
        // their positions.
        values.emplace_back(std::monostate());
        break;
    }
  }
  return values;
}
