/*
 * Splits the process's own command line by the system's quoting rules, giving an empty list on
 * failure.
 */
#include <windows.h>

#include <shellapi.h>

#include "cefsim/runtime/main_args.h"

namespace cefsim {

std::vector<std::u16string> ArgvFromMainArgs(const cef_main_args_t* args) {
  (void)args;
  std::vector<std::u16string> argv;
  int argc = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!list)
    return argv;
  for (int i = 0; i < argc; ++i)
    argv.emplace_back(reinterpret_cast<const char16_t*>(list[i]));
  // The system allocates the list as one block.
  LocalFree(list);
  return argv;
}

}  // namespace cefsim
