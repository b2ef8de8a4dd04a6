// How a page reaches the stand-in's browser: a file:// URL names an HTML file
// whose inline <script> elements, in document order, are the document's
// script. Small pure functions, so that each rule has one home.
#ifndef CEFSIM_BROWSER_PAGE_SOURCE_H_
#define CEFSIM_BROWSER_PAGE_SOURCE_H_

#include <optional>
#include <string>

namespace cefsim {

// The local path of a file:// URL ("file:///tmp/a.html" is "/tmp/a.html",
// "file:///C:/a.html" is "C:/a.html"), %XX escapes decoded; nullopt for
// another scheme or a file URL with a host.
std::optional<std::string> FilePathFromUrl(const std::string& url);

// The text of every <script> element of |html| without a src attribute,
// joined by newlines. Element and attribute names in any case.
std::string DocumentScript(const std::string& html);

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_PAGE_SOURCE_H_
