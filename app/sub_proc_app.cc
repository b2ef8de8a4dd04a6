/*
 * Passes CEF's callbacks on to the bridge and evaluate functions, and keeps no state of its own
 * between them. A new script context goes to InstallScriptFunctions, and the same context comes
 * back to both release functions when CEF lets it go. Messages in between are offered to three
 * handlers in turn.
 */
#include "app/sub_proc_app.h"

#include "bridge/async_calls.h"
#include "bridge/script_handler.h"
#include "evaluate/await_request.h"
#include "evaluate/evaluation_request.h"

namespace pelk {

void SubProcApp::OnBeforeCommandLineProcessing(
    const CefString& /* process_type */,
    CefRefPtr<CefCommandLine> command_line) {
  // Every process, whatever its type and whether or not the switch is there.
  command_line->AppendSwitch(CefString("disable-component-update"));
}

CefRefPtr<CefRenderProcessHandler> SubProcApp::GetRenderProcessHandler() {
  return this;
}

void SubProcApp::OnContextCreated(CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefFrame> /* frame */,
                                  CefRefPtr<CefV8Context> context) {
  InstallScriptFunctions(browser, context);
}

void SubProcApp::OnContextReleased(CefRefPtr<CefBrowser> /* browser */,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context) {
  ReleaseAwaits(context);
  ReleaseAsyncCalls(frame, context);
}

bool SubProcApp::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> /* browser */,
    CefRefPtr<CefFrame> frame,
    CefProcessId /* source_process */,
    CefRefPtr<CefProcessMessage> message) {
  // The first handler to return true ends the chain; false from all three tells CEF the message
  // was not handled.
  return HandleAsyncReply(frame, message) ||
         HandleEvaluationRequest(frame, message) ||
         HandleAwaitRequest(frame, message);
}

}  // namespace pelk
