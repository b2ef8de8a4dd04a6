// Stand-in for CEF: Windows main arguments.
#ifndef CEFSIM_INCLUDE_INTERNAL_CEF_WIN_H_
#define CEFSIM_INCLUDE_INTERNAL_CEF_WIN_H_

#include <windows.h>

extern "C" {
typedef struct _cef_main_args_t {
  HINSTANCE instance;
} cef_main_args_t;
}

// The command line is read from the process itself, as CEF does on Windows.
class CefMainArgs : public cef_main_args_t {
 public:
  CefMainArgs() : cef_main_args_t{nullptr} {}
  explicit CefMainArgs(HINSTANCE hInstance) : cef_main_args_t{hInstance} {}
};

#endif  // CEFSIM_INCLUDE_INTERNAL_CEF_WIN_H_
