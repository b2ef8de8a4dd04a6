/*
 * Picks the missing names out of a loader's report by searching each line.
 */
#include "tools/hostsim/missing_libraries.h"

#include <sstream>

namespace hostsim {

std::vector<std::string> NotFoundInLoaderReport(const std::string& report) {
  constexpr char kNotFound[] = " => not found";
  std::vector<std::string> names;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(kNotFound);
    if (at == std::string::npos) continue;
    const size_t start = line.find_first_not_of(" \t");
    // The marker starts with a blank, so without a name |start| falls past |at|.
    if (start < at) names.push_back(line.substr(start, at - start));
  }
  return names;
}

}  // namespace hostsim
