// A CEF sub-process with nothing of its own: CEF's sub-process entry with no
// application object. The reference for the product's start-up cost.
#include "include/cef_app.h"

int main(int argc, char* argv[]) {
  CefMainArgs main_args(argc, argv);
  return CefExecuteProcess(main_args, nullptr, nullptr);
}
