// The awaited evaluation's result as hostsim reads it: the outcome's JSON
// text (from either form of "EvaluateJavaScriptAwaitResult") turned into
// the value, exception or error it carries, and values written into the
// transcript.
#ifndef TOOLS_HOSTSIM_AWAIT_RESULT_H_
#define TOOLS_HOSTSIM_AWAIT_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pelk_hostkit/value.h"
#include "tools/hostsim/json_writer.h"

namespace hostsim {

struct AwaitResult {
  enum class Outcome { kValue, kException, kError, kInvalid };
  Outcome outcome = Outcome::kInvalid;
  std::string type;       // kValue: "number", "undefined", ...
  // The value, or the exception's or the error's fields as an object;
  // objects keep their members in the order the renderer wrote them.
  pelk_hostkit::Value body;
  std::string invalid;    // kInvalid: why the text is no outcome
};

// Reads one outcome text: exactly one of {"value": V, "type": T},
// {"exception": {...}} and {"error": {"code": C, ...}}; anything else is
// kInvalid with the reason.
AwaitResult ReadAwaitResult(std::string_view json_text);

// Writes |value| as the transcript prints values: ints as integers, other
// numbers with a fraction or exponent, NaN and the infinities as their
// strings, strings bounded as the writer bounds them; keys as they are.
void WriteValue(const nlohmann::json& value, JsonWriter* json);
void WriteValue(const pelk_hostkit::Value& value, JsonWriter* json);

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_AWAIT_RESULT_H_
