/*
 * Turns the kit's values and outcomes into one-line texts. Two templates serve both variant types,
 * message values and record values, while whole values go through the kit's WriteJson.
 * AwaitedResultText first settles how the request ended and looks at the outcome only for a
 * finished one.
 */
#include "value_text.h"

#include <cstdio>
#include <type_traits>
#include <variant>

namespace {

// Tries 1 to 17 significant digits and returns the first text that scans back to an equal number:
// 2.5 fails with one digit and returns with two. NaN equals nothing, itself included, so it falls
// through to the 17-digit text.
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

// The branch is picked at compile time for each type the variant can hold; the last one takes the
// strings, whose own quotes are not escaped.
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
  // An empty text marks the first value. This works because ValueText gives at least two
  // characters even for an empty string, its quotes.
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

std::string ValuesJsonText(const std::vector<pelk_hostkit::Value>& values) {
  std::string text;
  for (const pelk_hostkit::Value& value : values)
    text += (text.empty() ? "" : ", ") + pelk_hostkit::WriteJson(value);
  return text;
}

std::string AwaitedResultText(const pelk_hostkit::AwaitedResult& result) {
  using Status = pelk_hostkit::AwaitedResult::Status;
  using Kind = pelk_hostkit::AwaitOutcome::Kind;
  switch (result.status) {
    case Status::kFailed:
      return "unreadable result: " + result.error;
    case Status::kTimedOut:
      return "timed out";
    case Status::kCancelled:
      return "cancelled";
    case Status::kDone:
      break;
  }
  const pelk_hostkit::AwaitOutcome& outcome = result.outcome;
  switch (outcome.kind) {
    case Kind::kValue: {
      // The size counts the JSON's own quotes, so 198 plain letters make 200 bytes and are still
      // shown whole; one more gives the size alone.
      const std::string json = pelk_hostkit::WriteJson(outcome.value);
      // A long one by its size alone.
      if (json.size() > 200)
        return outcome.type + ", " + std::to_string(json.size()) +
               " bytes of JSON";
      return outcome.type + " " + json;
    }
    case Kind::kException: {
      const pelk_hostkit::AwaitException& e = outcome.exception;
      std::string text =
          e.kind == pelk_hostkit::AwaitException::Kind::kThrown ? "thrown "
                                                                : "rejected ";
      // Without a name the message stands alone, with no leading colon.
      text += e.name.empty() ? e.message : e.name + ": " + e.message;
      if (e.value)
        text += " (value " + pelk_hostkit::WriteJson(*e.value) + ")";
      return text;
    }
    case Kind::kError:
      return "error " + outcome.error_code + ": " + outcome.error_message;
  }
  return "?";
}
