/*
 * Gives an empty list for every executable, without examining it.
 */
#include "tools/hostsim/missing_libraries.h"

namespace hostsim {

std::vector<std::string> MissingLibraries(const std::string&) { return {}; }

}  // namespace hostsim
