// Platforms without a script engine: frames get no contexts, and every
// script object the API would make is null.
#include "cefsim/runtime/script_engine.h"

namespace cefsim {

// Renderer keeps this null as its engine_ and tests it before each use, so loading a document
// creates no context and goes straight on to delivering the messages queued for the frame.
std::unique_ptr<ScriptEngine> CreateScriptEngine(ScriptHost*) {
  return nullptr;
}

}  // namespace cefsim

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() { return nullptr; }
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() { return nullptr; }
bool CefV8Context::InContext() { return false; }

// Null here means that there is no object at all, not a script null or undefined: even CreateNull
// gives nothing to call a method on.
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString&) {
  return nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString&,
                                                 CefRefPtr<CefV8Handler>) {
  return nullptr;
}
