// A sub-process executable on the stand-in, for tests and demos.
#include "cefsim/testapp/test_app.h"

int main(int argc, char* argv[]) {
  CefMainArgs main_args(argc, argv);
  CefRefPtr<CefApp> app = new TestApp();
  const int code = CefExecuteProcess(main_args, app, nullptr);
  app = nullptr;
  return code;
}
