// SHA-256 (FIPS 180-4), for the digest that stands in for the part of a long
// string that the transcript leaves out.
#ifndef TOOLS_HOSTSIM_SHA256_H_
#define TOOLS_HOSTSIM_SHA256_H_

#include <string>
#include <string_view>

namespace hostsim {

// Lowercase hexadecimal, 64 characters.
std::string Sha256Hex(std::string_view bytes);

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_SHA256_H_
