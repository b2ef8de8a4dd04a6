// The host kit's JSON reader and the awaited outcome on any bytes: nothing
// the reader accepts breaks its own rules (well-formed UTF-8 strings, the
// depth limit), what it accepts reads back the same after WriteJson, and
// the outcome reader never takes what the JSON reader refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pelk_hostkit/await_outcome.h"
#include "pelk_hostkit/json.h"
#include "pelk_hostkit/value.h"

namespace {

constexpr size_t kDepth = 64;

bool WellFormed(const std::string& s) {
  const pelk_hostkit::JsonParse again =
      pelk_hostkit::ParseJson(pelk_hostkit::WriteJson(pelk_hostkit::Value(s)));
  return again.ok && again.value.string_value() == s;
}

void Check(const pelk_hostkit::Value& value) {
  if (value.is_string() && !WellFormed(value.string_value())) std::abort();
  for (const pelk_hostkit::Value& entry : value.array()) Check(entry);
  for (const pelk_hostkit::Value::Member& member : value.object()) {
    if (!WellFormed(member.first)) std::abort();
    Check(member.second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const pelk_hostkit::JsonParse parse = pelk_hostkit::ParseJson(input, kDepth);
  if (parse.ok) {
    if (pelk_hostkit::ValueDepth(parse.value) > kDepth) std::abort();
    Check(parse.value);
    const std::string text = pelk_hostkit::WriteJson(parse.value);
    const pelk_hostkit::JsonParse back = pelk_hostkit::ParseJson(text, kDepth);
    if (!back.ok || !(back.value == parse.value)) std::abort();
  } else if (parse.offset > size || parse.error.empty()) {
    std::abort();
  }
  const pelk_hostkit::AwaitOutcomeParse outcome =
      pelk_hostkit::ParseAwaitOutcome(input);
  if (outcome.ok && !pelk_hostkit::ParseJson(input, 1002).ok) std::abort();
  return 0;
}
