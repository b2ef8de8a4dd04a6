// Stand-in for CEF: CefString, UTF-16 text that may hold any code unit.
#ifndef CEFSIM_INCLUDE_INTERNAL_CEF_STRING_H_
#define CEFSIM_INCLUDE_INTERNAL_CEF_STRING_H_

#include <cstddef>
#include <string>

#include "include/internal/cef_string_types.h"

// UTF-16 text held by value. Every code unit is kept, U+0000 and unpaired
// surrogates included; conversions to and from UTF-8 go through the runtime
// library's converters, as in CEF.
class CefStringUTF16 {
 public:
  typedef char16 char_type;

  CefStringUTF16() = default;
  CefStringUTF16(const CefStringUTF16&) = default;
  CefStringUTF16(CefStringUTF16&&) noexcept = default;
  CefStringUTF16& operator=(const CefStringUTF16&) = default;
  CefStringUTF16& operator=(CefStringUTF16&&) noexcept = default;

  CefStringUTF16(const std::string& utf8) { FromString(utf8); }
  CefStringUTF16(const char* utf8) {
    if (utf8)
      FromString(std::string(utf8));
  }
  CefStringUTF16(const std::u16string& text) : text_(text) {}
  CefStringUTF16(const char16* text) {
    if (text)
      text_ = text;
  }
  CefStringUTF16(const char16* text, size_t length) {
    if (text)
      text_.assign(text, length);
  }
  // CEF refers to |text| without copying it when |copy| is false; this
  // string always holds its own copy.
  CefStringUTF16(const char16* text, size_t length, bool /* copy */)
      : CefStringUTF16(text, length) {}

  const char16* c_str() const { return text_.c_str(); }
  size_t length() const { return text_.length(); }
  size_t size() const { return text_.length(); }
  bool empty() const { return text_.empty(); }
  void clear() { text_.clear(); }

  // UTF-8 form of the whole text.
  std::string ToString() const {
    cef_string_utf8_t out = {nullptr, 0, nullptr};
    cef_string_utf16_to_utf8(text_.data(), text_.length(), &out);
    std::string result(out.str ? out.str : "", out.length);
    cef_string_utf8_clear(&out);
    return result;
  }
  std::u16string ToString16() const { return text_; }

  bool FromString(const std::string& utf8) {
    cef_string_utf16_t out = {nullptr, 0, nullptr};
    const int ok = cef_string_utf8_to_utf16(utf8.data(), utf8.length(), &out);
    text_.assign(out.str ? out.str : u"", out.length);
    cef_string_utf16_clear(&out);
    return ok != 0;
  }
  bool FromString16(const std::u16string& text) {
    text_ = text;
    return true;
  }

  bool operator==(const CefStringUTF16& other) const {
    return text_ == other.text_;
  }
  bool operator!=(const CefStringUTF16& other) const {
    return text_ != other.text_;
  }
  bool operator<(const CefStringUTF16& other) const {
    return text_ < other.text_;
  }

 private:
  std::u16string text_;
};

typedef CefStringUTF16 CefString;

#endif  // CEFSIM_INCLUDE_INTERNAL_CEF_STRING_H_
