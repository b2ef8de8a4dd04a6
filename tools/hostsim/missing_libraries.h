// Which shared libraries the dynamic loader cannot find for an executable:
// what a sub-process that exits 127 before it says anything most likely
// died of.
#ifndef TOOLS_HOSTSIM_MISSING_LIBRARIES_H_
#define TOOLS_HOSTSIM_MISSING_LIBRARIES_H_

#include <string>
#include <vector>

namespace hostsim {

// The names the loader reports as not found for |executable|, in its
// order; empty when it finds everything or cannot tell (on Windows, where a
// missing DLL shows as its own exit code, always).
std::vector<std::string> MissingLibraries(const std::string& executable);

// The names of the loader's report (lines "\tlibx.so => not found").
std::vector<std::string> NotFoundInLoaderReport(const std::string& report);

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_MISSING_LIBRARIES_H_
