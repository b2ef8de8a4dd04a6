// A sub-process executable on the stand-in, for tests and demos. A console
// program, so that runs under Wine show its output.
#include <windows.h>

#include "cefsim/testapp/test_app.h"

int main() {
  CefMainArgs main_args(GetModuleHandleW(nullptr));
  CefRefPtr<CefApp> app = new TestApp();
  const int code = CefExecuteProcess(main_args, app, nullptr);
  app = nullptr;
  return code;
}
