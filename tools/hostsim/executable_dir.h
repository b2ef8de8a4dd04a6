// Where the running executable lives, to find the sub-process beside it.
#ifndef TOOLS_HOSTSIM_EXECUTABLE_DIR_H_
#define TOOLS_HOSTSIM_EXECUTABLE_DIR_H_

#include <string>

namespace hostsim {

// The folder of the running executable, or "." when it cannot be told.
std::string ExecutableDir();

// The default sub-process: the product executable in that folder.
std::string DefaultSubprocess();

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_EXECUTABLE_DIR_H_
