// The script that hands a synchronous call to the host, in one of two forms
// (see call_limits.h):
//   prompt('type=executeInPelkSync;data=<Base64 of the argument record>')
//   prompt('type=executeInPelkSync;data=@default','<Base64 of the record>')
#ifndef PELK_BRIDGE_PROMPT_SCRIPT_H_
#define PELK_BRIDGE_PROMPT_SCRIPT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "include/cef_v8.h"

namespace pelk {

class PromptScript {
 public:
  enum class Outcome {
    kBuilt,
    // The prompt would pass Chromium's message limit: nothing was built,
    // record_size() and prompt_bytes() say by how much.
    kTooLarge,
    // Memory ran out.
    kFailed,
  };

  PromptScript() = default;
  PromptScript(const PromptScript&) = delete;
  PromptScript& operator=(const PromptScript&) = delete;

  // Builds the script of |arguments|, for a prompt that runs in a frame whose
  // URL has |url_length| units, in one buffer of its final length: each
  // string converted once, the Base64 text written in place. The limit is
  // decided from the record's length before the buffer is made.
  Outcome Build(const CefV8ValueList& arguments, size_t url_length);

  // The script's text after kBuilt, as long as this object lives.
  const CefString& Text() const { return *text_; }

  const char16_t* data() const { return text_->c_str(); }
  size_t length() const { return text_->length(); }

  // After Build: the record's length, and the prompt request's as counted
  // against the limit.
  size_t record_size() const { return record_size_; }
  uint64_t prompt_bytes() const { return prompt_bytes_; }

 private:
  std::unique_ptr<char16_t[]> units_;
  // Refers to |units_| without copying them.
  std::optional<CefString> text_;
  size_t record_size_ = 0;
  uint64_t prompt_bytes_ = 0;
};

}  // namespace pelk

#endif  // PELK_BRIDGE_PROMPT_SCRIPT_H_
