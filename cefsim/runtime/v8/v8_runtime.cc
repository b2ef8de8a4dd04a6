/*
 * Starts V8 once for the process and moves text between V8 strings and UTF-16. The first call to
 * Isolate sets up platform, engine and isolate in that order and stores the isolate in a global,
 * which IsolateIfStarted reads without starting anything. Reads of V8 strings end in WriteV8Units,
 * which copies two-byte strings directly and widens one-byte strings piece by piece.
 */
#include "cefsim/runtime/v8/v8_runtime.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "libplatform/libplatform.h"

namespace cefsim {
namespace {

v8::Isolate* g_isolate = nullptr;

// Latin-1 to UTF-16: each byte is its unit.
void Widen(const uint8_t* bytes, size_t count, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Pairs each byte with a zero byte, which in little-endian order makes its 16-bit unit: 0x41
  // becomes 0x0041. For 20 bytes, one round does 16 and the plain loop the other 4.
  for (; i + 16 <= count; i += 16) {
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8),
                     _mm_unpackhi_epi8(b, zero));
  }
#endif
  for (; i < count; ++i)
    out[i] = bytes[i];
}

}  // namespace

// There is no lock, so the first call must not race with another.
v8::Isolate* V8Runtime::Isolate() {
  if (g_isolate)
    return g_isolate;
  // V8 keeps a bare pointer to the platform, so the owner is static and lasts beyond this call.
  static std::unique_ptr<v8::Platform> platform =
      v8::platform::NewDefaultPlatform();
  v8::V8::InitializePlatform(platform.get());
  v8::V8::Initialize();
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator =
      v8::ArrayBuffer::Allocator::NewDefaultAllocator();
  g_isolate = v8::Isolate::New(params);
  // The main thread stays inside the isolate for the rest of the process.
  g_isolate->Enter();
  // Microtasks run once per handled host message, as between tasks in a
  // browser's event loop.
  g_isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  return g_isolate;
}

v8::Isolate* V8Runtime::IsolateIfStarted() { return g_isolate; }

// The conversion is a checked one: text longer than V8's limit for a string ends the process, so
// callers with text of unknown size must test the length first.
v8::Local<v8::String> ToV8String(v8::Isolate* isolate,
                                 const std::u16string& text) {
  return v8::String::NewFromTwoByte(
             isolate, reinterpret_cast<const uint16_t*>(text.data()),
             v8::NewStringType::kNormal, static_cast<int>(text.size()))
      .ToLocalChecked();
}

std::u16string FromV8String(v8::Isolate* isolate, v8::Local<v8::String> text) {
  std::u16string out(static_cast<size_t>(text->Length()), u'\0');
  WriteV8Units(isolate, text, 0, out.size(), out.data());
  return out;
}

void WriteV8Units(v8::Isolate* isolate,
                  v8::Local<v8::String> text,
                  size_t from,
                  size_t count,
                  char16_t* out) {
  if (count == 0)
    return;
  if (!text->IsOneByte()) {
    // The buffer has room for exactly |count| units, hence no terminating zero.
    text->Write(isolate, reinterpret_cast<uint16_t*>(out),
                static_cast<int>(from), static_cast<int>(count),
                v8::String::NO_NULL_TERMINATION);
    return;
  }
  // Through a cache-sized piece of bytes: V8 copies them out at memcpy
  // speed.
  constexpr size_t kPiece = 16 << 10;
  uint8_t piece[kPiece];
  // 40000 characters go in pieces of 16384, 16384 and 7232.
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(count - done, kPiece);
    text->WriteOneByte(isolate, piece, static_cast<int>(from + done),
                       static_cast<int>(n), v8::String::NO_NULL_TERMINATION);
    Widen(piece, n, out + done);
    done += n;
  }
}

size_t V8StringText::length() const {
  return static_cast<size_t>(text_->Length());
}

void V8StringText::Read(size_t from, size_t count, char16_t* out) const {
  WriteV8Units(isolate_, text_, from, count, out);
}

}  // namespace cefsim
