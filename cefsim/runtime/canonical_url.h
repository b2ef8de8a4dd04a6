// A document's URL as a renderer knows it: its canonical form (for the
// standard schemes the scheme and host in lower case, no default port, and
// "/" for an empty path; for other URLs only the scheme in lower case) and
// the parts that a page's `location` shows.
#ifndef CEFSIM_RUNTIME_CANONICAL_URL_H_
#define CEFSIM_RUNTIME_CANONICAL_URL_H_

#include <string>

namespace cefsim {

struct UrlParts {
  std::u16string href;      // the canonical URL
  std::u16string protocol;  // "https:"
  std::u16string host;      // hostname and a non-default port
  std::u16string hostname;
  std::u16string port;      // empty for the default one
  std::u16string pathname;
  std::u16string search;    // "?..." or empty
  std::u16string hash;      // "#..." or empty
  std::u16string origin;    // "https://host[:port]", or "null"
};

UrlParts ParseUrl(const std::u16string& url);

inline std::u16string CanonicalUrl(const std::u16string& url) {
  return ParseUrl(url).href;
}

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_CANONICAL_URL_H_
