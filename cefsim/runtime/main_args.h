// The process's argv as UTF-16 text, program first. On POSIX it comes from
// the main arguments; on Windows from the process's own command line.
#ifndef CEFSIM_RUNTIME_MAIN_ARGS_H_
#define CEFSIM_RUNTIME_MAIN_ARGS_H_

#include <string>
#include <vector>

#include "include/cef_app.h"

namespace cefsim {

std::vector<std::u16string> ArgvFromMainArgs(const cef_main_args_t* args);

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_MAIN_ARGS_H_
