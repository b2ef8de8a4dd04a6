// The stand-in's own test application: reports what the runtime does to it
// back to the host as process messages, so that tests can check the runtime
// in real processes.
//
// Messages it sends (all through the frame concerned):
//   "contextCreated"  [frame name, url, IsMain, main frame is null,
//                      GetCurrentContext is this one, global has `prompt`,
//                      two GetV8Context calls give two objects, they and
//                      the callback's context are IsSame]
//   "contextReleased" [frame name, IsValid, Enter, Eval, GetGlobal is
//                      not null]
//   "probe"           per argument of probe(...) in script: the flags
//                     string, GetIntValue, GetUIntValue (as double),
//                     GetDoubleValue, GetStringValue, GetBoolValue
//   "evalResult"      [true, <six entries as for probe>] or
//                     [false, exception message, its line number] or
//                     [false, null]
//   "echo"            the arguments of an "Echo" message, unchanged;
//                     then "echoSent" [IsValid after sending]
//   "frameInfo"       [IsMain, GetURL, has context, main frame is null,
//                      GetIdentifier (as double), GetFrameCount,
//                      GetFrameNames joined by ",", GetFrameIdentifiers'
//                      count]
//   "readOnly"        [IsReadOnly of the message, of its list, SetString(0)
//                      succeeded, GetString(0) after it, SetSize(0)
//                      succeeded, GetSize after it, Remove, Clear or SetNull
//                      succeeded, Copy's IsReadOnly, SetInt on the copy's
//                      list succeeded]
//   "awaitStarted", "settled", "exited"  for "Await" (see test_app.cc)
//   "outside"         for "Outside" (see test_app.cc)
//   "echoNested"      the arguments of an "EchoNested" message, each set
//                     from the received list's GetValue
//   "sharedInfo"      for a "SharedEcho" shared-memory message: [IsValid,
//                     IsReadOnly, GetArgumentList is null, Copy is null,
//                     its region IsValid, the region's Size (as double)];
//                     then "sharedEcho", a shared-memory message of the
//                     same bytes, then "sharedSent" [its IsValid after
//                     sending, the builder's IsValid after Build]
// Messages it handles: "Eval" [code, url, start line (optional)],
// "Echo" [...], "EchoNested" [...], "SharedEcho" (shared memory),
// "FrameInfo" [], "ReadOnly" [...], "Await" [code], "Outside" [].
// Script also gets cefapi(op, ...), CefV8Value's calls on its own values
// (see test_app.cc).
// Script also gets native(mode, value): mode "return" yields value, "throw"
// throws value's text, "false" returns false with a retval, "none" returns
// true without one; and send(name, text...), which sends a process message
// of those strings. "--testapp-on-created=SCRIPT" has OnContextCreated
// evaluate SCRIPT in the new context.
#ifndef CEFSIM_TESTAPP_TEST_APP_H_
#define CEFSIM_TESTAPP_TEST_APP_H_

#include "include/cef_app.h"
#include "include/cef_shared_process_message_builder.h"

class TestApp : public CefApp, public CefRenderProcessHandler {
 public:
  TestApp() = default;

  void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) override;
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override {
    return this;
  }

  void OnContextCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  IMPLEMENT_REFCOUNTING(TestApp);
};

#endif  // CEFSIM_TESTAPP_TEST_APP_H_
