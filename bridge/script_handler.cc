#include "bridge/script_handler.h"

#include "bridge/async_calls.h"
#include "bridge/call_limits.h"
#include "text/exact_int.h"
#include "bridge/prompt_script.h"
#include "text/utf16_to_utf8.h"
#include <pelk_hostkit/message_size.h>
#include <pelk_hostkit/wire_format.h>
#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace pelk {

namespace {

constexpr char kAsyncFunctionName[] = "executeInPelk";
constexpr char kSyncFunctionName[] = "executeInPelkSync";
// The message is named like the function that sends it.
using pelk_wire::kAsyncMessageName;

// Entry |index| of the message for one argument, counted into |size|;
// kinds without an entry type keep the null entry that SetSize gave. A
// string is set only while the message still fits: one that is refused
// anyway must not be converted.
void SetEntry(CefListValue& list, size_t index, CefV8Value& value,
              pelk_hostkit::ProcessMessageSize& size) {
  if (value.IsBool()) {
    list.SetBool(index, value.GetBoolValue());
  } else if (IsExactInt(value)) {
    list.SetInt(index, value.GetIntValue());
  } else if (value.IsDouble()) {
    list.SetDouble(index, value.GetDoubleValue());
  } else if (value.IsString()) {
    const CefString text = value.GetStringValue();
    size.AddString(Utf8Length(text.c_str(), text.length()));
    if (size.fits())
      list.SetString(index, text);
    return;
  }
  size.AddEntry();
}

}  // namespace

void InstallScriptFunctions(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  if (!global)
    return;
  CefRefPtr<CefV8Handler> handler = new ScriptHandler(browser);
  for (const char* name : {kAsyncFunctionName, kSyncFunctionName}) {
    const CefString function_name(name);
    global->SetValue(function_name,
                     CefV8Value::CreateFunction(function_name, handler),
                     V8_PROPERTY_ATTRIBUTE_NONE);
  }
  // Absent without the switch, so that a page can tell by typeof.
  if (!AsyncCallsEnabled())
    return;
  const CefString function_name(pelk_wire::kAsyncCallFunctionName);
  global->SetValue(function_name,
                   CefV8Value::CreateFunction(function_name, handler),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  AsyncCalls::Get().AddContext(context->GetFrame(), context);
}

ScriptHandler::ScriptHandler(CefRefPtr<CefBrowser> browser)
    : browser_(browser) {}

bool ScriptHandler::Execute(const CefString& name,
                            CefRefPtr<CefV8Value> /* object */,
                            const CefV8ValueList& arguments,
                            CefRefPtr<CefV8Value>& retval,
                            CefString& exception) {
  if (name == CefString(kAsyncFunctionName))
    return ExecuteAsync(arguments, exception);
  if (name == CefString(kSyncFunctionName))
    return ExecuteSync(arguments, retval, exception);
  if (name == CefString(pelk_wire::kAsyncCallFunctionName)) {
    retval = AsyncCalls::Get().Call(arguments);
    if (!retval)
      exception = CefString("executeInPelkAsync: no Promise could be made here");
    return true;
  }
  return false;
}

CefRefPtr<CefFrame> ScriptHandler::HostFrame() {
  if (CefRefPtr<CefFrame> main = browser_->GetMainFrame())
    return main;
  // While a function runs, V8's current context is the one the function was
  // made in: this handler's own, found without holding it.
  CefRefPtr<CefV8Context> current = CefV8Context::GetCurrentContext();
  return current ? current->GetFrame() : nullptr;
}

bool ScriptHandler::ExecuteAsync(const CefV8ValueList& arguments,
                                 CefString& exception) {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(CefString(kAsyncMessageName));
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetSize(arguments.size());
  pelk_hostkit::ProcessMessageSize size(sizeof(kAsyncMessageName) - 1);
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i])
      SetEntry(*list, i, *arguments[i], size);
    else
      size.AddEntry();
  }
  // Chromium would end the renderer on sending it.
  if (!size.fits()) {
    exception = AsyncCallTooLargeError(size.bytes());
    return true;
  }
  // Without a frame to send from (one being detached) the call is dropped
  // and still yields undefined.
  CefRefPtr<CefFrame> frame = HostFrame();
  if (frame)
    frame->SendProcessMessage(PID_BROWSER, message);
  return true;
}

bool ScriptHandler::ExecuteSync(const CefV8ValueList& arguments,
                                CefRefPtr<CefV8Value>& retval,
                                CefString& exception) {
  CefRefPtr<CefV8Context> context;
  CefString url;
  {
    CefRefPtr<CefFrame> frame = HostFrame();
    if (!frame)
      return false;
    context = frame->GetV8Context();
    url = frame->GetURL();
  }
  if (!context || !context->Enter())
    return false;
  const bool handled =
      EvaluatePrompt(context, url, arguments, retval, exception);
  context->Exit();
  return handled;
}

bool ScriptHandler::EvaluatePrompt(CefRefPtr<CefV8Context> context,
                                   const CefString& url,
                                   const CefV8ValueList& arguments,
                                   CefRefPtr<CefV8Value>& retval,
                                   CefString& exception) {
  PromptScript script;
  switch (script.Build(arguments, url.length())) {
    case PromptScript::Outcome::kFailed:
      return false;
    case PromptScript::Outcome::kTooLarge:
      exception =
          SyncCallTooLargeError(script.record_size(), script.prompt_bytes());
      return true;
    case PromptScript::Outcome::kBuilt:
      break;
  }
  CefRefPtr<CefV8Exception> eval_exception;
  context->Eval(script.Text(), url, 0, retval, eval_exception);
  // A failed prompt yields undefined; its exception is not passed on.
  return true;
}

}  // namespace pelk
