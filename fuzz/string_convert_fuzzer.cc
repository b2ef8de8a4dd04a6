// The runtime's string conversions against ICU's: UTF-16 to UTF-8 on any
// units (lone surrogates become U+FFFD, reported by the result), and UTF-8
// to UTF-16 on any bytes that ICU calls well-formed; ill-formed UTF-8 must
// at least be reported. The product's own UTF-8 writer, by each of its
// paths, must give the same bytes as both.
#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "text/utf16_to_utf8.h"
#include "include/internal/cef_string_types.h"

namespace pelk {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input as UTF-16 units.
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  cef_string_utf8_t utf8 = {nullptr, 0, nullptr};
  const int clean8 =
      cef_string_utf16_to_utf8(units.data(), units.size(), &utf8);
  std::string expected(3 * units.size() + 1, '\0');
  int32_t length = 0, substitutions = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(expected.data(), static_cast<int32_t>(expected.size()),
                     &length, reinterpret_cast<const UChar*>(units.data()),
                     static_cast<int32_t>(units.size()), 0xFFFD, &substitutions,
                     &status);
  if (U_FAILURE(status) || utf8.length != static_cast<size_t>(length) ||
      std::memcmp(utf8.str, expected.data(), utf8.length) != 0 ||
      utf8.str[utf8.length] != '\0' || clean8 != (substitutions == 0))
    std::abort();
  cef_string_utf8_clear(&utf8);
  if (Utf8Length(units.data(), units.size()) != static_cast<size_t>(length))
    std::abort();
  std::string written(static_cast<size_t>(length), '\0');
  WriteUtf8(units.data(), units.size(),
            reinterpret_cast<uint8_t*>(written.data()));
  if (std::memcmp(written.data(), expected.data(), written.size()) != 0)
    std::abort();
  // Each of its paths alike, into a buffer of exactly that size (the
  // sanitizer sees a write past it).
  for (Utf8WritePath path : {Utf8WritePath::kPortable, Utf8WritePath::kSse2,
                             Utf8WritePath::kSsse3, Utf8WritePath::kAvx2}) {
    if (!HasUtf8WritePath(path))
      continue;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[written.size()]);
    if (WriteUtf8By(path, units.data(), units.size(), exact.get()) !=
            written.size() ||
        std::memcmp(exact.get(), expected.data(), written.size()) != 0)
      std::abort();
  }

  // The input as UTF-8 bytes.
  const char* bytes = reinterpret_cast<const char*>(data);
  cef_string_utf16_t utf16 = {nullptr, 0, nullptr};
  const int clean16 = cef_string_utf8_to_utf16(bytes, size, &utf16);
  std::u16string wide(size + 1, u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(wide.data()),
                static_cast<int32_t>(wide.size()), &length, bytes,
                static_cast<int32_t>(size), &status);
  if (U_SUCCESS(status)) {
    if (!clean16 || utf16.length != static_cast<size_t>(length) ||
        std::memcmp(utf16.str, wide.data(), 2 * utf16.length) != 0 ||
        utf16.str[utf16.length] != 0)
      std::abort();
  } else if (clean16) {
    std::abort();
  }
  cef_string_utf16_clear(&utf16);
  return 0;
}

}  // namespace pelk
