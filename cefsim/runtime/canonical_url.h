// The canonical form of a document's URL, as a renderer reports it: for the
// standard schemes the scheme and host in lower case, no default port, and
// "/" for an empty path; for other URLs only the scheme in lower case.
#ifndef CEFSIM_RUNTIME_CANONICAL_URL_H_
#define CEFSIM_RUNTIME_CANONICAL_URL_H_

#include <string>

namespace cefsim {

std::u16string CanonicalUrl(const std::u16string& url);

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_CANONICAL_URL_H_
