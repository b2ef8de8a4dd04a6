// UTF-16 <-> UTF-8 conversion of the runtime library. Both directions take
// the whole given length, U+0000 included, and put U+FFFD in place of
// anything that does not decode.
#include <cstdlib>
#include <cstring>
#include <string>

#include "include/internal/cef_string_types.h"

namespace {

void FreeUtf8(char* str) { std::free(str); }
void FreeUtf16(char16_t* str) { std::free(str); }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one UTF-8 sequence at |s[*i]|; advances |*i|. U+FFFD and false for
// an invalid, overlong or truncated sequence (one byte consumed then).
bool DecodeUtf8(const unsigned char* s, size_t len, size_t* i, char32_t* cp) {
  const unsigned char b = s[*i];
  int extra;
  char32_t min;
  if (b < 0x80) {
    *cp = b;
    ++*i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
    min = 0x80;
    *cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    min = 0x800;
    *cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    min = 0x10000;
    *cp = b & 0x07;
  } else {
    ++*i;
    *cp = 0xFFFD;
    return false;
  }
  if (*i + static_cast<size_t>(extra) >= len) {
    ++*i;
    *cp = 0xFFFD;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char c = s[*i + k];
    if ((c & 0xC0) != 0x80) {
      ++*i;
      *cp = 0xFFFD;
      return false;
    }
    *cp = (*cp << 6) | (c & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) {
    *cp = 0xFFFD;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int cef_string_utf16_to_utf8(const char16_t* src, size_t src_len,
                             cef_string_utf8_t* output) {
  if (!output)
    return 0;
  cef_string_utf8_clear(output);
  std::string out;
  out.reserve(src_len);
  bool clean = true;
  for (size_t i = 0; i < src_len; ++i) {
    const char16_t u = src[i];
    if (IsHigh(u) && i + 1 < src_len && IsLow(src[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) +
                          (char32_t{src[i + 1]} - 0xDC00));
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      AppendUtf8(out, 0xFFFD);
      clean = false;
    } else {
      AppendUtf8(out, u);
    }
  }
  output->str = static_cast<char*>(std::malloc(out.size() + 1));
  if (!output->str)
    return 0;
  std::memcpy(output->str, out.data(), out.size());
  output->str[out.size()] = '\0';
  output->length = out.size();
  output->dtor = FreeUtf8;
  return clean ? 1 : 0;
}

int cef_string_utf8_to_utf16(const char* src, size_t src_len,
                             cef_string_utf16_t* output) {
  if (!output)
    return 0;
  cef_string_utf16_clear(output);
  std::u16string out;
  out.reserve(src_len);
  bool clean = true;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  size_t i = 0;
  while (i < src_len) {
    char32_t cp;
    if (!DecodeUtf8(s, src_len, &i, &cp))
      clean = false;
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  output->str =
      static_cast<char16_t*>(std::malloc((out.size() + 1) * sizeof(char16_t)));
  if (!output->str)
    return 0;
  std::memcpy(output->str, out.data(), out.size() * sizeof(char16_t));
  output->str[out.size()] = 0;
  output->length = out.size();
  output->dtor = FreeUtf16;
  return clean ? 1 : 0;
}

}  // extern "C"
