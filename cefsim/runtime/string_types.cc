// The rest of libcef's string functions: setting, comparing and freeing
// strings of the three kinds, and the conversions that involve wide or
// ASCII text. UTF-16 <-> UTF-8 is in string_convert.cc.
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

#include "cefsim/runtime/prefault.h"
#include "include/internal/cef_string_types.h"

namespace {

// Matches the malloc in Set. The pointer to it travels in the string's dtor field, so whoever
// clears the string releases the buffer with the right function.
template <typename Char>
void FreeChars(Char* str) {
  std::free(str);
}

// Sets |output| to |src|, owned (copied) or borrowed.
template <typename Char, typename String>
int Set(const Char* src, size_t src_len, String* output, int copy) {
  if (!output)
    return 0;
  // The old text goes before |src| is read, so |src| must not point into a buffer that |output|
  // owns.
  if (output->str && output->dtor)
    output->dtor(output->str);
  output->str = nullptr;
  output->length = 0;
  output->dtor = nullptr;
  // A null |src| counts as empty whatever |src_len| says. Borrowing it leaves |output| with a null
  // str and length 0.
  if (!src || src_len == 0) {
    // An empty string still gets a terminated buffer when it is copied.
    if (!copy)
      return 1;
    src_len = 0;
  }
  // The dtor stays null for borrowed text, which keeps Clear from freeing it. The caller must keep
  // |src| alive for as long as |output| refers to it.
  if (!copy) {
    output->str = const_cast<Char*>(src);
    output->length = src_len;
    return 1;
  }
  // The extra unit is for the terminator: five UTF-16 units take 12 bytes. The length field does
  // not count it.
  auto* buffer =
      static_cast<Char*>(std::malloc((src_len + 1) * sizeof(Char)));
  // CEF's allocator ends the process when memory runs out.
  if (!buffer)
    std::abort();
  cefsim::PrefaultForWrite(buffer, src_len * sizeof(Char));
  if (src_len)
    std::memcpy(buffer, src, src_len * sizeof(Char));
  buffer[src_len] = 0;
  output->str = buffer;
  output->length = src_len;
  output->dtor = FreeChars<Char>;
  return 1;
}

// Releases the text but not the struct. Resetting the fields makes a second call harmless and
// leaves the struct ready for reuse.
template <typename String>
void Clear(String* str) {
  if (!str)
    return;
  if (str->str && str->dtor)
    str->dtor(str->str);
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}

// Compares unit by unit, not by any language's sorting rules, and reads a null string as an empty
// one. When one text is the start of the other, the shorter sorts first: "ab" against "abc" gives
// -1. Zero units inside the text do not stop the comparison, because the lengths bound it.
template <typename String>
int Compare(const String* a, const String* b) {
  const size_t la = a ? a->length : 0;
  const size_t lb = b ? b->length : 0;
  const size_t n = la < lb ? la : lb;
  for (size_t i = 0; i < n; ++i) {
    if (a->str[i] != b->str[i])
      return a->str[i] < b->str[i] ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

template <typename String>
String* AllocUserFree() {
  // The zeroed memory is already a valid empty string with a null dtor, so it can be set, cleared
  // or freed straight away.
  return static_cast<String*>(std::calloc(1, sizeof(String)));
}

template <typename String>
void FreeUserFree(String* str) {
  if (!str)
    return;
  // The text has to go first, since its pointer and dtor are stored in the struct that is freed
  // next.
  Clear(str);
  std::free(str);
}

// Wide text is UTF-16 where wchar_t has 16 bits (Windows), else UTF-32.
std::u16string WideToUtf16(const wchar_t* src, size_t len, bool* clean) {
  std::u16string out;
  out.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    const char32_t cp = static_cast<char32_t>(src[i]);
    if (sizeof(wchar_t) == 2 || cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else if (cp <= 0x10FFFF) {
      // Splits a code point above 0xFFFF into a surrogate pair. For U+1F600 the remainder is
      // 0xF600; its upper bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(0xFFFD);
      *clean = false;
    }
  }
  return out;
}

std::wstring Utf16ToWide(const char16_t* src, size_t len, bool* clean) {
  std::wstring out;
  out.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    const char16_t u = src[i];
    // With a 16-bit wchar_t both sides are UTF-16, so units are copied as they stand, surrogates
    // included, and |clean| is not touched.
    if (sizeof(wchar_t) == 2) {
      out.push_back(static_cast<wchar_t>(u));
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len &&
               src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      // The reverse of the split in WideToUtf16: 0xD83D and 0xDE00 join to 0x1F600. The extra step
      // of |i| below skips the low half, which would otherwise be taken for a lone surrogate.
      out.push_back(static_cast<wchar_t>(
          0x10000 + ((char32_t{u} - 0xD800) << 10) + (src[i + 1] - 0xDC00)));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner, including a high one at the very end, becomes U+FFFD.
      out.push_back(static_cast<wchar_t>(0xFFFD));
      *clean = false;
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return out;
}

template <typename Char, typename String>
int SetOwned(const std::basic_string<Char>& text, String* output) {
  // Always copies, because |text| is a local of the caller and is gone once that function returns.
  return Set(text.data(), text.size(), output, 1);
}

// Maps one unit to one unit, so the length never changes, and a character whose other case needs
// several units cannot be expanded. Surrogates are left out because half a pair has no case of its
// own; characters beyond U+FFFF thus pass unchanged. The source is copied before |output| is set,
// so it may be the text that |output| already holds.
template <typename Map>
int ChangeCase(const char16_t* src, size_t src_len, cef_string_utf16_t* output,
               Map map) {
  std::u16string out(src, src_len);
  for (char16_t& u : out) {
    if (u < 0xD800 || u > 0xDFFF)
      u = static_cast<char16_t>(map(static_cast<wint_t>(u)));
  }
  return SetOwned(out, output);
}

}  // namespace

extern "C" {

CEF_EXPORT int cef_string_wide_set(const wchar_t* src, size_t src_len,
                                   cef_string_wide_t* output, int copy) {
  // Returns 0 only for a null |output|. With |copy| zero the result merely refers to |src|.
  return Set(src, src_len, output, copy);
}
CEF_EXPORT int cef_string_utf8_set(const char* src, size_t src_len,
                                   cef_string_utf8_t* output, int copy) {
  return Set(src, src_len, output, copy);
}
CEF_EXPORT int cef_string_utf16_set(const char16_t* src, size_t src_len,
                                    cef_string_utf16_t* output, int copy) {
  return Set(src, src_len, output, copy);
}

CEF_EXPORT void cef_string_wide_clear(cef_string_wide_t* str) { Clear(str); }
CEF_EXPORT void cef_string_utf8_clear(cef_string_utf8_t* str) { Clear(str); }
CEF_EXPORT void cef_string_utf16_clear(cef_string_utf16_t* str) { Clear(str); }

CEF_EXPORT int cef_string_wide_cmp(const cef_string_wide_t* str1,
                                   const cef_string_wide_t* str2) {
  return Compare(str1, str2);
}
CEF_EXPORT int cef_string_utf8_cmp(const cef_string_utf8_t* str1,
                                   const cef_string_utf8_t* str2) {
  return Compare(str1, str2);
}
CEF_EXPORT int cef_string_utf16_cmp(const cef_string_utf16_t* str1,
                                    const cef_string_utf16_t* str2) {
  return Compare(str1, str2);
}

CEF_EXPORT int cef_string_wide_to_utf16(const wchar_t* src, size_t src_len,
                                        cef_string_utf16_t* output) {
  bool clean = true;
  const std::u16string text = WideToUtf16(src, src_len, &clean);
  // The output is set before |clean| is looked at, so a result of 0 can still come with usable
  // text that has U+FFFD in it.
  return SetOwned(text, output) && clean;
}
CEF_EXPORT int cef_string_utf16_to_wide(const char16_t* src, size_t src_len,
                                        cef_string_wide_t* output) {
  bool clean = true;
  const std::wstring text = Utf16ToWide(src, src_len, &clean);
  return SetOwned(text, output) && clean;
}
CEF_EXPORT int cef_string_wide_to_utf8(const wchar_t* src, size_t src_len,
                                       cef_string_utf8_t* output) {
  bool clean = true;
  const std::u16string text = WideToUtf16(src, src_len, &clean);
  // Both flags are needed: a U+FFFD put in by the first step is valid UTF-16, so the second step
  // does not report it.
  return cef_string_utf16_to_utf8(text.data(), text.size(), output) && clean;
}
CEF_EXPORT int cef_string_utf8_to_wide(const char* src, size_t src_len,
                                       cef_string_wide_t* output) {
  // Must start zeroed, because the conversion clears its output first and would otherwise call a
  // garbage dtor. If that conversion fails for want of memory, the string stays empty and |clean|
  // is 0.
  cef_string_utf16_t utf16 = {};
  int clean = cef_string_utf8_to_utf16(src, src_len, &utf16);
  bool wide_clean = true;
  const std::wstring text = Utf16ToWide(utf16.str, utf16.length, &wide_clean);
  // The temporary owns its buffer and is released here, once |text| holds the wide copy.
  cef_string_utf16_clear(&utf16);
  return SetOwned(text, output) && clean && wide_clean;
}

CEF_EXPORT int cef_string_ascii_to_wide(const char* src, size_t src_len,
                                        cef_string_wide_t* output) {
  std::wstring text(src_len, L'\0');
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
  // 0x00E9. Such bytes are not rejected.
  for (size_t i = 0; i < src_len; ++i)
    text[i] = static_cast<unsigned char>(src[i]);
  return SetOwned(text, output);
}
CEF_EXPORT int cef_string_ascii_to_utf16(const char* src, size_t src_len,
                                         cef_string_utf16_t* output) {
  std::u16string text(src_len, u'\0');
  for (size_t i = 0; i < src_len; ++i)
    text[i] = static_cast<unsigned char>(src[i]);
  return SetOwned(text, output);
}

CEF_EXPORT cef_string_userfree_wide_t cef_string_userfree_wide_alloc(void) {
  // The caller owns the struct and must hand it to the free function of the same kind, which
  // releases the text and the struct together.
  return AllocUserFree<cef_string_wide_t>();
}
CEF_EXPORT cef_string_userfree_utf8_t cef_string_userfree_utf8_alloc(void) {
  return AllocUserFree<cef_string_utf8_t>();
}
CEF_EXPORT cef_string_userfree_utf16_t cef_string_userfree_utf16_alloc(void) {
  return AllocUserFree<cef_string_utf16_t>();
}
CEF_EXPORT void cef_string_userfree_wide_free(cef_string_userfree_wide_t str) {
  FreeUserFree(str);
}
CEF_EXPORT void cef_string_userfree_utf8_free(cef_string_userfree_utf8_t str) {
  FreeUserFree(str);
}
CEF_EXPORT void cef_string_userfree_utf16_free(
    cef_string_userfree_utf16_t str) {
  FreeUserFree(str);
}

CEF_EXPORT int cef_string_utf16_to_lower(const char16_t* src, size_t src_len,
                                         cef_string_utf16_t* output) {
  // towlower follows the C locale in force, so the result for letters outside ASCII can depend on
  // it.
  return ChangeCase(src, src_len, output,
                    [](wint_t c) { return std::towlower(c); });
}
CEF_EXPORT int cef_string_utf16_to_upper(const char16_t* src, size_t src_len,
                                         cef_string_utf16_t* output) {
  return ChangeCase(src, src_len, output,
                    [](wint_t c) { return std::towupper(c); });
}

}  // extern "C"
