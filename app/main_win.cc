// Entry point on Windows, a GUI-subsystem program.
#include <windows.h>

#include "app/parent_watch.h"
#include "app/sub_proc_app.h"
#include "include/cef_app.h"
#include "platform/parent_process.h"

// Only the instance handle is used; CEF reads the command line itself.
int APIENTRY wWinMain(HINSTANCE hInstance,
                      HINSTANCE /* hPrevInstance */,
                      LPWSTR /* lpCmdLine */,
                      int /* nCmdShow */) {
  static pelk::ParentWatch parent_watch(pelk::OpenParentProcess());
  if (!parent_watch.Start())
    return pelk::kParentWatchFailedExitCode;

  CefRefPtr<pelk::SubProcApp> app(new pelk::SubProcApp());
  const CefMainArgs main_args(hInstance);
  const int result = CefExecuteProcess(main_args, app, nullptr);
  app = nullptr;
  return result;
}
