// Script values as CEF list and dictionary values, for an async call's
// message: the rules of docs/structured_values.md ("Process message"), the
// message counted as it grows so that one beyond Chromium's limit is given
// up before it is built whole.
#ifndef PELK_BRIDGE_CEF_VALUE_WRITER_H_
#define PELK_BRIDGE_CEF_VALUE_WRITER_H_

#include <cstddef>
#include <vector>

#include <pelk_hostkit/message_size.h>
#include "include/cef_v8.h"
#include "include/cef_values.h"

namespace pelk {

class CefValueWriter {
 public:
  enum class Failure { kNone, kCycle, kTooDeep, kTooLarge, kReadFailed };

  // Counts into |size|, which must outlive the writer.
  explicit CefValueWriter(pelk_hostkit::ProcessMessageSize* size);
  CefValueWriter(const CefValueWriter&) = delete;
  CefValueWriter& operator=(const CefValueWriter&) = delete;

  // Sets entry |index| of |list| to |value| (null for none). False when the
  // value has no form or the message no longer fits: failure() says which,
  // and |list| is left part-built.
  bool Write(CefListValue& list, size_t index, CefRefPtr<CefV8Value> value);

  Failure failure() const { return failure_; }
  // For kReadFailed: the message of the exception a getter threw.
  const CefString& read_error() const { return read_error_; }

 private:
  // Where one value goes: an index of a list or a key of a dictionary.
  struct Slot {
    CefListValue* list;
    size_t index;
    CefDictionaryValue* dictionary;
    const CefString* key;
  };

  bool WriteValue(const Slot& slot, CefV8Value& value, size_t depth);
  bool WriteArray(const Slot& slot, CefV8Value& array, size_t depth);
  bool WriteObject(const Slot& slot, CefV8Value& object, size_t depth);
  bool WriteString(const Slot& slot, const CefString& text);
  // Enters |value| as the innermost container; false (kCycle, kTooDeep)
  // when it is already one of the containers around it or too deep.
  bool Enter(CefV8Value& value, size_t depth);
  bool Fail(Failure failure);
  // |value| as read from |container|; null with kReadFailed when a getter
  // threw there.
  CefRefPtr<CefV8Value> Read(CefV8Value& container,
                             CefRefPtr<CefV8Value> value);

  pelk_hostkit::ProcessMessageSize* size_;
  // The containers from the argument down to the one being written.
  std::vector<CefV8Value*> open_;
  Failure failure_ = Failure::kNone;
  CefString read_error_;
};

}  // namespace pelk

#endif  // PELK_BRIDGE_CEF_VALUE_WRITER_H_
