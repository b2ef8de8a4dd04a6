// The process's one V8: platform and isolate, made on first use by the
// renderer's main thread and kept until the process ends, so that script
// objects the application still holds can always be let go safely.
#ifndef CEFSIM_RUNTIME_V8_V8_RUNTIME_H_
#define CEFSIM_RUNTIME_V8_V8_RUNTIME_H_

#include <string>

#include "cefsim/channel/wire_codec.h"
#include "v8.h"

namespace cefsim {

class V8Runtime {
 public:
  static v8::Isolate* Isolate();
  // Null when V8 has not been started in this process.
  static v8::Isolate* IsolateIfStarted();
};

v8::Local<v8::String> ToV8String(v8::Isolate* isolate,
                                 const std::u16string& text);
// Every UTF-16 unit kept, unpaired surrogates and U+0000 included.
std::u16string FromV8String(v8::Isolate* isolate, v8::Local<v8::String> text);
// Writes the units [from, from + count) of |text| to |out|. A string that V8
// holds a byte a character is widened here a vector at a time, several times
// faster than V8's own widening copy.
void WriteV8Units(v8::Isolate* isolate,
                  v8::Local<v8::String> text,
                  size_t from,
                  size_t count,
                  char16_t* out);

// A V8 string read in pieces, for as long as its handle lives.
class V8StringText final : public WireText {
 public:
  V8StringText(v8::Isolate* isolate, v8::Local<v8::String> text)
      : isolate_(isolate), text_(text) {}
  size_t length() const override;
  void Read(size_t from, size_t count, char16_t* out) const override;

 private:
  v8::Isolate* isolate_;
  v8::Local<v8::String> text_;
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_V8_V8_RUNTIME_H_
