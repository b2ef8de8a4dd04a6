// The script that hands a synchronous call to the host:
// prompt('type=executeInPelkSync;data=<Base64 of the argument record>').
#ifndef PELK_BRIDGE_PROMPT_SCRIPT_H_
#define PELK_BRIDGE_PROMPT_SCRIPT_H_

#include <cstddef>
#include <memory>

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

  // The script's text after a successful Build. CEF refers to the buffer
  // without copying it, so this object must outlive the returned string.
  CefString Text() const;

  const char16_t* data() const { return units_.get(); }
  size_t length() const { return length_; }

 private:
  std::unique_ptr<char16_t[]> units_;
  size_t length_ = 0;
};

#endif  // PELK_BRIDGE_PROMPT_SCRIPT_H_
