// The outcome of one awaited evaluation ("EvaluateJavaScriptAwait"), read
// from the JSON text that "EvaluateJavaScriptAwaitResult" carries:
//   {"value": V, "type": T}            kValue
//   {"exception": {...}}               kException (thrown or rejected)
//   {"error": {"code": C, "message": S}}  kError: no outcome could be had
// wire_format.h and docs/structured_values.md give the fields' meaning.
#ifndef PELK_HOSTKIT_AWAIT_OUTCOME_H_
#define PELK_HOSTKIT_AWAIT_OUTCOME_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelk_hostkit/value.h"

namespace pelk_hostkit {

struct AwaitException {
  enum class Kind { kThrown, kRejected };
  Kind kind = Kind::kThrown;
  std::string name;     // "TypeError"; "" when the message had none
  std::string message;  // "x is not a function"
  // 1-based, when known.
  std::optional<int32_t> line;
  std::optional<int32_t> column;
  // A rejection's stack text, when it had one.
  std::optional<std::string> stack;
  // The thrown or rejected value when it was no object (Promise.reject(42)).
  std::optional<Value> value;
};

struct AwaitOutcome {
  enum class Kind { kValue, kException, kError };
  Kind kind = Kind::kError;
  // kValue: the script's value (a Promise's fulfilment) and its type
  // ("undefined", "null", "boolean", "number", "string", "array",
  // "object", "function", "date", "other").
  Value value;
  std::string type;
  // kException.
  AwaitException exception;
  // kError: one of pelk_wire::kAwaitError... ("context_released", ...) and
  // the renderer's message; the kit's own failures (an unreadable message, a
  // time-out) do not come here but in AwaitedEvaluations' results.
  std::string error_code;
  std::string error_message;

  bool is_value() const { return kind == Kind::kValue; }
  bool is_exception() const { return kind == Kind::kException; }
  bool is_error() const { return kind == Kind::kError; }
};

struct AwaitOutcomeParse {
  bool ok = false;
  AwaitOutcome outcome;
  // Without |ok|: one line, the JSON reader's or the envelope's fault
  // ("member \"type\" is not a string").
  std::string error;
};

// Reads |json| (at most pelk_wire::kMaxAwaitJsonBytes; a value nested as
// deep as kMaxValueDepth inside its envelope). Strict about the envelope:
// exactly one of the three forms at the top, each required member of its
// type; members it does not know inside "exception" and "error" are
// skipped, so that a later renderer may add some.
AwaitOutcomeParse ParseAwaitOutcome(std::string_view json);

// The request id and the JSON text of an "EvaluateJavaScriptAwaitResult"
// in its shared-memory form, read from the region's bytes (see
// wire_format.h): |json_text| is a view into |region|. False with |error|
// when the header counts more than the region holds. The text is not read.
bool ReadAwaitRegion(std::string_view region, std::string* id,
                     std::string_view* json_text, std::string* error);

// A host's own id for each request, unique in this process and not
// guessable by a page ("pelk-await-" then 16 hexadecimal digits drawn once
// a process, "-" and a count).
std::string NewAwaitRequestId();

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_AWAIT_OUTCOME_H_
