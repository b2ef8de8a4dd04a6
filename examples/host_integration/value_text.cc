#include "value_text.h"

#include <cstdio>
#include <type_traits>
#include <variant>

namespace {

std::string NumberText(double number) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.17g", number);
  // The shortest form that reads back the same.
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[32];
    std::snprintf(shorter, sizeof(shorter), "%.*g", digits, number);
    double back = 0;
    if (std::sscanf(shorter, "%lf", &back) == 1 && back == number)
      return shorter;
  }
  return text;
}

template <class Value>
std::string ValueText(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return "null";
        else if constexpr (std::is_same_v<T, bool>)
          return v ? "true" : "false";
        else if constexpr (std::is_same_v<T, int32_t>)
          return std::to_string(v);
        else if constexpr (std::is_same_v<T, double>)
          return NumberText(v);
        else
          return "\"" + v + "\"";
      },
      value);
}

template <class Values>
std::string ValuesText(const Values& values) {
  std::string text;
  for (const auto& value : values)
    text += (text.empty() ? "" : ", ") + ValueText(value);
  return text;
}

}  // namespace

std::string MessageValuesText(const pelk_hostkit::MessageValues& values) {
  return ValuesText(values);
}

std::string RecordValuesText(
    const std::vector<pelk_hostkit::RecordValue>& values) {
  return ValuesText(values);
}
