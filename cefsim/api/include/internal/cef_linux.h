// Stand-in for CEF: Linux main arguments.
#ifndef CEFSIM_INCLUDE_INTERNAL_CEF_LINUX_H_
#define CEFSIM_INCLUDE_INTERNAL_CEF_LINUX_H_

extern "C" {
// Carries argc and argv to start-up; just the pointer is copied, so the argument array must stay
// alive while this is in use.
typedef struct _cef_main_args_t {
  int argc;
  char** argv;
} cef_main_args_t;
}

class CefMainArgs : public cef_main_args_t {
 public:
  CefMainArgs() : cef_main_args_t{0, nullptr} {}
  CefMainArgs(int argc_arg, char** argv_arg)
      : cef_main_args_t{argc_arg, argv_arg} {}
};

#endif  // CEFSIM_INCLUDE_INTERNAL_CEF_LINUX_H_
