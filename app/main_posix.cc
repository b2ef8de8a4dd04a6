// Entry point on Linux.
#include "app/parent_watch.h"
#include "app/sub_proc_app.h"
#include "include/cef_app.h"
#include "platform/parent_process.h"

// Starts the parent watch before CEF is entered, so a failed start exits with 70 and
// CefExecuteProcess never runs; otherwise its result is the exit status.
int main(int argc, char* argv[]) {
  static pelk::ParentWatch parent_watch(pelk::OpenParentProcess());
  if (!parent_watch.Start())
    return pelk::kParentWatchFailedExitCode;

  CefRefPtr<pelk::SubProcApp> app(new pelk::SubProcApp());
  const CefMainArgs main_args(argc, argv);
  const int result = CefExecuteProcess(main_args, app, nullptr);
  app = nullptr;
  return result;
}
