#include "cefsim/runtime/canonical_url.h"

namespace cefsim {
namespace {

// ASCII only: other letters, such as U+00C4, pass through unchanged.
char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text)
    c = Lower(c);
  return text;
}

// The default port of a standard scheme with hosts; empty for the others.
std::u16string DefaultPort(const std::u16string& scheme) {
  if (scheme == u"http" || scheme == u"ws")
    return u"80";
  if (scheme == u"https" || scheme == u"wss")
    return u"443";
  if (scheme == u"ftp")
    return u"21";
  return std::u16string();
}

// Splits "path?query#fragment" (path possibly empty).
void SplitTail(const std::u16string& tail, UrlParts* parts) {
  // The fragment is cut off first, so a '?' inside it is not taken for a query: "/a#b?c" has the
  // hash "#b?c" and no search.
  const size_t hash = tail.find(u'#');
  const std::u16string before_hash = tail.substr(0, hash);
  if (hash != std::u16string::npos)
    parts->hash = tail.substr(hash);
  const size_t query = before_hash.find(u'?');
  parts->pathname = before_hash.substr(0, query);
  if (query != std::u16string::npos)
    parts->search = before_hash.substr(query);
}

}  // namespace

UrlParts ParseUrl(const std::u16string& url) {
  UrlParts parts;
  parts.origin = u"null";
  const size_t colon = url.find(u':');
  // Without a scheme the text is kept as it is, and the origin stays "null".
  if (colon == std::u16string::npos || colon == 0) {
    parts.href = url;
    parts.pathname = url;
    return parts;
  }
  const std::u16string scheme = LowerAscii(url.substr(0, colon));
  const std::u16string rest = url.substr(colon + 1);
  parts.protocol = scheme + u":";
  const std::u16string default_port = DefaultPort(scheme);
  if (default_port.empty() || rest.compare(0, 2, u"//") != 0) {
    // No host to speak of: only the scheme is made canonical.
    parts.href = parts.protocol + rest;
    SplitTail(rest, &parts);
    if (scheme == u"file")
      parts.origin = u"file://";
    return parts;
  }

  // //[user@]host[:port] then path, query and fragment.
  const size_t end = rest.find_first_of(u"/?#", 2);
  const std::u16string authority = rest.substr(
      2, end == std::u16string::npos ? std::u16string::npos : end - 2);
  std::u16string tail =
      end == std::u16string::npos ? std::u16string() : rest.substr(end);
  const size_t at = authority.rfind(u'@');
  const std::u16string user_info = at == std::u16string::npos
                                       ? std::u16string()
                                       : authority.substr(0, at + 1);
  std::u16string host =
      at == std::u16string::npos ? authority : authority.substr(at + 1);
  // A last colon with a ']' after it belongs to an IPv6 address: "[::1]" has no port, "[::1]:8080"
  // has port 8080.
  const size_t port_colon = host.rfind(u':');
  if (port_colon != std::u16string::npos &&
      host.find(u']', port_colon) == std::u16string::npos) {
    parts.port = host.substr(port_colon + 1);
    host = host.substr(0, port_colon);
  }
  parts.hostname = LowerAscii(host);
  if (parts.port == default_port)
    parts.port.clear();
  if (tail.empty() || tail[0] != u'/')
    tail = u"/" + tail;
  SplitTail(tail, &parts);
  parts.host =
      parts.hostname + (parts.port.empty() ? u"" : u":" + parts.port);
  parts.origin = parts.protocol + u"//" + parts.host;
  parts.href = parts.protocol + u"//" + user_info + parts.host + tail;
  return parts;
}

}  // namespace cefsim
