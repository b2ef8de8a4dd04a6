#include "cefsim/runtime/canonical_url.h"

namespace cefsim {
namespace {

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text)
    c = Lower(c);
  return text;
}

// The default port of a standard scheme, or empty for other schemes.
std::u16string DefaultPort(const std::u16string& scheme) {
  if (scheme == u"http" || scheme == u"ws")
    return u"80";
  if (scheme == u"https" || scheme == u"wss")
    return u"443";
  if (scheme == u"ftp")
    return u"21";
  return std::u16string();
}

}  // namespace

std::u16string CanonicalUrl(const std::u16string& url) {
  const size_t colon = url.find(u':');
  if (colon == std::u16string::npos || colon == 0)
    return url;
  const std::u16string scheme = LowerAscii(url.substr(0, colon));
  std::u16string rest = url.substr(colon + 1);
  const std::u16string default_port = DefaultPort(scheme);
  if (default_port.empty() || rest.compare(0, 2, u"//") != 0)
    return scheme + u":" + rest;

  // //authority then path, query and fragment.
  const size_t end = rest.find_first_of(u"/?#", 2);
  std::u16string authority =
      rest.substr(2, end == std::u16string::npos ? std::u16string::npos
                                                 : end - 2);
  std::u16string tail =
      end == std::u16string::npos ? std::u16string() : rest.substr(end);
  const size_t at = authority.rfind(u'@');
  const std::u16string user_info =
      at == std::u16string::npos ? std::u16string() : authority.substr(0, at + 1);
  std::u16string host =
      at == std::u16string::npos ? authority : authority.substr(at + 1);
  const size_t port_colon = host.rfind(u':');
  std::u16string port;
  if (port_colon != std::u16string::npos &&
      host.find(u']', port_colon) == std::u16string::npos) {
    port = host.substr(port_colon + 1);
    host = host.substr(0, port_colon);
  }
  host = LowerAscii(host);
  if (port == default_port)
    port.clear();
  if (tail.empty() || tail[0] != u'/')
    tail = u"/" + tail;
  return scheme + u"://" + user_info + host + (port.empty() ? u"" : u":" + port) +
         tail;
}

}  // namespace cefsim
