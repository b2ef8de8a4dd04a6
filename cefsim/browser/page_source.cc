#include "cefsim/browser/page_source.h"

#include <cctype>

namespace cefsim {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::optional<std::string> FilePathFromUrl(const std::string& url) {
  const std::string prefix = "file://";
  if (Lower(url.substr(0, prefix.size())) != prefix)
    return std::nullopt;
  std::string rest = url.substr(prefix.size());
  if (rest.empty() || rest[0] != '/')
    return std::nullopt;  // a host: not a local file
  // Cut before decoding, so an escaped "%3F" stays in the file name as a question mark.
  const size_t end = rest.find_first_of("?#");
  if (end != std::string::npos)
    rest.resize(end);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a space. An escape that is cut short or not hex, such as "%4"
    // at the end, is kept as written.
    if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 &&
        HexDigit(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexDigit(rest[i + 1]) * 16 +
                                HexDigit(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A drive letter: "/C:/..." is "C:/...".
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[1])) &&
      path[2] == ':')
    path.erase(0, 1);
  return path;
}

std::string DocumentScript(const std::string& html) {
  // Searched in place of |html|; Lower keeps the length, so offsets found here also fit |html|.
  const std::string lower = Lower(html);
  std::string script;
  size_t at = 0;
  for (;;) {
    size_t open = lower.find("<script", at);
    if (open == std::string::npos)
      break;
    const char after = open + 7 < lower.size() ? lower[open + 7] : '\0';
    // Keeps a longer name such as "<scripted>" from passing for a script element.
    if (after != '>' && !std::isspace(static_cast<unsigned char>(after))) {
      at = open + 7;
      continue;
    }
    const size_t tag_end = lower.find('>', open);
    if (tag_end == std::string::npos)
      break;
    const size_t close = lower.find("</script", tag_end);
    // An element that is never closed runs to the end of the text.
    const size_t body_end = close == std::string::npos ? lower.size() : close;
    const std::string attributes = lower.substr(open + 7, tag_end - open - 7);
    // A script from elsewhere is not the page's to give.
    if (attributes.find("src=") == std::string::npos) {
      if (!script.empty())
        script += '\n';
      script += html.substr(tag_end + 1, body_end - tag_end - 1);
    }
    if (close == std::string::npos)
      break;
    at = close + 8;
  }
  return script;
}

}  // namespace cefsim
