// A script value's JSON form, read through CEF's value API only: never the
// page's JSON, Object.keys or toJSON, which a page can replace.
#ifndef PELK_EVALUATE_VALUE_JSON_H_
#define PELK_EVALUATE_VALUE_JSON_H_

#include <string>
#include <vector>

#include "include/cef_v8.h"
#include "text/json_text.h"

namespace pelk {

// What stopped a value from being written.
enum class ValueJsonFailure {
  kNone,
  kCycle,       // an object or array that contains itself
  kTooDeep,     // nesting beyond pelk_wire::kMaxValueDepth
  kTooLarge,    // the text's limit, or no memory for it
  kReadFailed,  // a getter threw
};

// The name of a value's kind in the outcome's "type" member.
const char* ValueTypeName(CefV8Value& value);

class ValueJsonWriter {
 public:
  explicit ValueJsonWriter(JsonText* out) : out_(out) {}
  ValueJsonWriter(const ValueJsonWriter&) = delete;
  ValueJsonWriter& operator=(const ValueJsonWriter&) = delete;

  // Appends |value|'s JSON form (null when it has none). False on a
  // failure, after which the text is not to be used.
  bool Write(CefRefPtr<CefV8Value> value);

  ValueJsonFailure failure() const { return failure_; }
  // For kReadFailed: the getter's exception message.
  const CefString& read_failure_message() const { return read_failure_; }

 private:
  bool WriteValue(CefRefPtr<CefV8Value> value, size_t depth);
  bool WriteDate(CefV8Value& value);
  bool WriteArray(CefRefPtr<CefV8Value> array, size_t depth);
  bool WriteObject(CefRefPtr<CefV8Value> object, size_t depth);
  // Puts |container| on the path from the top, or fails (a cycle, too deep).
  bool EnterContainer(CefRefPtr<CefV8Value> container, size_t depth);
  // A property's value, or null after a failed read.
  CefRefPtr<CefV8Value> Read(CefV8Value& object, CefRefPtr<CefV8Value> read);
  bool Fail(ValueJsonFailure failure);
  bool CheckText();

  JsonText* out_;
  // The arrays and objects from the top to the one being written.
  std::vector<CefRefPtr<CefV8Value>> path_;
  ValueJsonFailure failure_ = ValueJsonFailure::kNone;
  CefString read_failure_;
};

}  // namespace pelk

#endif  // PELK_EVALUATE_VALUE_JSON_H_
