#include "cefsim/runtime/v8/v8_runtime.h"

#include <memory>

#include "libplatform/libplatform.h"

namespace cefsim {
namespace {

v8::Isolate* g_isolate = nullptr;

}  // namespace

v8::Isolate* V8Runtime::Isolate() {
  if (g_isolate)
    return g_isolate;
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

v8::Local<v8::String> ToV8String(v8::Isolate* isolate,
                                 const std::u16string& text) {
  return v8::String::NewFromTwoByte(
             isolate, reinterpret_cast<const uint16_t*>(text.data()),
             v8::NewStringType::kNormal, static_cast<int>(text.size()))
      .ToLocalChecked();
}

std::u16string FromV8String(v8::Isolate* isolate, v8::Local<v8::String> text) {
  const int length = text->Length();
  std::u16string out(static_cast<size_t>(length), u'\0');
  if (length > 0) {
    text->Write(isolate, reinterpret_cast<uint16_t*>(out.data()), 0, length,
                v8::String::NO_NULL_TERMINATION);
  }
  return out;
}

size_t V8StringText::length() const {
  return static_cast<size_t>(text_->Length());
}

void V8StringText::Read(size_t from, size_t count, char16_t* out) const {
  text_->Write(isolate_, reinterpret_cast<uint16_t*>(out),
               static_cast<int>(from), static_cast<int>(count),
               v8::String::NO_NULL_TERMINATION);
}

}  // namespace cefsim
