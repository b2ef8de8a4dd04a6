// What Blink does to a dialog's message before the browser process sees it.
#ifndef CEFSIM_RUNTIME_DIALOG_MESSAGE_H_
#define CEFSIM_RUNTIME_DIALOG_MESSAGE_H_

#include <algorithm>
#include <cstddef>

#include "cefsim/channel/wire_codec.h"

namespace cefsim {

// Blink's TruncateDialogMessage: Substring(0, 10 * 1024).
inline constexpr size_t kDialogMessageMaxUnits = 10 * 1024;

// The first units of another WireText, read from it in place.
class WireTextPrefix final : public WireText {
 public:
  WireTextPrefix(const WireText& text, size_t length)
      : text_(text), length_(std::min(length, text.length())) {}
  size_t length() const override { return length_; }
  void Read(size_t from, size_t count, char16_t* out) const override {
    text_.Read(from, count, out);
  }

 private:
  const WireText& text_;
  size_t length_;
};

// alert's, confirm's and prompt's message as the browser gets it: its first
// 10,240 UTF-16 units, even where that splits a surrogate pair.
inline WireTextPrefix TruncateDialogMessage(const WireText& message) {
  return WireTextPrefix(message, kDialogMessageMaxUnits);
}

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_DIALOG_MESSAGE_H_
