#include "bridge/script_handler.h"

#include "bridge/exact_int.h"
#include "bridge/prompt_script.h"
#include "hostkit/include/pelk_hostkit/wire_format.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace {

constexpr char kAsyncFunctionName[] = "executeInPelk";
constexpr char kSyncFunctionName[] = "executeInPelkSync";
// The message is named like the function that sends it.
using pelk_wire::kAsyncMessageName;

// Entry |index| of the message for one argument; kinds without an entry
// type keep the null entry that SetSize gave.
void SetEntry(CefListValue& list, size_t index, CefV8Value& value) {
  if (value.IsBool())
    list.SetBool(index, value.GetBoolValue());
  else if (IsExactInt(value))
    list.SetInt(index, value.GetIntValue());
  else if (value.IsDouble())
    list.SetDouble(index, value.GetDoubleValue());
  else if (value.IsString())
    list.SetString(index, value.GetStringValue());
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
}

ScriptHandler::ScriptHandler(CefRefPtr<CefBrowser> browser)
    : browser_(browser) {}

bool ScriptHandler::Execute(const CefString& name,
                            CefRefPtr<CefV8Value> /* object */,
                            const CefV8ValueList& arguments,
                            CefRefPtr<CefV8Value>& retval,
                            CefString& /* exception */) {
  if (name == CefString(kAsyncFunctionName))
    return ExecuteAsync(arguments);
  if (name == CefString(kSyncFunctionName))
    return ExecuteSync(arguments, retval);
  return false;
}

bool ScriptHandler::ExecuteAsync(const CefV8ValueList& arguments) {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(CefString(kAsyncMessageName));
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetSize(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i])
      SetEntry(*list, i, *arguments[i]);
  }
  // Without a local main frame (it lives in another process) there is no way
  // to send; the call is dropped and still yields undefined.
  CefRefPtr<CefFrame> frame = browser_->GetMainFrame();
  if (frame)
    frame->SendProcessMessage(PID_BROWSER, message);
  return true;
}

bool ScriptHandler::ExecuteSync(const CefV8ValueList& arguments,
                                CefRefPtr<CefV8Value>& retval) {
  CefRefPtr<CefV8Context> context;
  {
    CefRefPtr<CefFrame> frame = browser_->GetMainFrame();
    if (!frame)
      return false;
    context = frame->GetV8Context();
  }
  if (!context || !context->Enter())
    return false;
  const bool evaluated = EvaluatePrompt(context, arguments, retval);
  context->Exit();
  return evaluated;
}

bool ScriptHandler::EvaluatePrompt(CefRefPtr<CefV8Context> context,
                                   const CefV8ValueList& arguments,
                                   CefRefPtr<CefV8Value>& retval) {
  PromptScript script;
  if (!script.Build(arguments))
    return false;
  CefString url;
  {
    CefRefPtr<CefFrame> frame = browser_->GetMainFrame();
    if (!frame)
      return false;
    url = frame->GetURL();
  }
  CefRefPtr<CefV8Exception> exception;
  context->Eval(script.Text(), url, 0, retval, exception);
  // A failed prompt yields undefined; its exception is not passed on.
  return true;
}
