// The script that hands a synchronous call to the host:
// prompt('type=executeInPelkSync;data=<Base64 of the argument record>').
#ifndef PELK_BRIDGE_PROMPT_SCRIPT_H_
#define PELK_BRIDGE_PROMPT_SCRIPT_H_

#include <cstddef>
#include <memory>
#include <optional>

#include "include/cef_v8.h"

class PromptScript {
 public:
  PromptScript() = default;
  PromptScript(const PromptScript&) = delete;
  PromptScript& operator=(const PromptScript&) = delete;

  // Builds the script of |arguments| in one buffer of its final length:
  // each string converted once, the Base64 text written in place after the
  // prefix. False when their record cannot be built.
  bool Build(const CefV8ValueList& arguments);

  // The script's text after a successful Build, as long as this object
  // lives.
  const CefString& Text() const { return *text_; }

  const char16_t* data() const { return text_->c_str(); }
  size_t length() const { return text_->length(); }

 private:
  std::unique_ptr<char16_t[]> units_;
  // Refers to |units_| without copying them.
  std::optional<CefString> text_;
};

#endif  // PELK_BRIDGE_PROMPT_SCRIPT_H_
