/*
 * Converts the argument array to UTF-16; a null array gives an empty list, a null entry an empty
 * string.
 */
#include "cefsim/runtime/main_args.h"

namespace cefsim {

std::vector<std::u16string> ArgvFromMainArgs(const cef_main_args_t* args) {
  std::vector<std::u16string> argv;
  if (!args || !args->argv)
    return argv;
  for (int i = 0; i < args->argc; ++i)
    argv.push_back(CefString(args->argv[i] ? args->argv[i] : "").ToString16());
  return argv;
}

}  // namespace cefsim
