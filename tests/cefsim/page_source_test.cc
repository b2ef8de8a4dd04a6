// How a page reaches the stand-in's browser: the path of a file:// URL and
// the document script of an HTML file.
#include "cefsim/browser/page_source.h"

#include <gtest/gtest.h>

namespace cefsim {
namespace {

// The scheme matches in any case, the query and fragment are dropped, and %20 is decoded while a
// stray "%" stays. A drive path loses its leading slash; a URL with a server name is not a local
// file.
TEST(PageSourceTest, FilePathFromUrl) {
  struct Case {
    const char* url;
    const char* path;  // null: not a local file
  } cases[] = {
      {"file:///tmp/page.html", "/tmp/page.html"},
      {"FILE:///tmp/page.html", "/tmp/page.html"},
      {"file:///tmp/a%20b.html?x=1#top", "/tmp/a b.html"},
      {"file:///tmp/100%", "/tmp/100%"},
      {"file:///C:/pages/page.html", "C:/pages/page.html"},
      {"file://server/share/page.html", nullptr},
      {"https://example.com/page.html", nullptr},
      {"/tmp/page.html", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> path = FilePathFromUrl(c.url);
    if (c.path) {
      // ASSERT, not EXPECT: the next line dereferences |path|, which must not be empty there.
      ASSERT_TRUE(path) << c.url;
      EXPECT_EQ(*path, c.path) << c.url;
    } else {
      EXPECT_FALSE(path) << c.url;
    }
  }
}

// Scripts are joined by one newline: "a();" and "\nb();\n" give "a();\n\nb();\n". A script with
// src adds nothing, not even a newline, and an unclosed one runs to the end of the text.
TEST(PageSourceTest, DocumentScript) {
  struct Case {
    const char* html;
    const char* script;
  } cases[] = {
      {"<p>no script</p>", ""},
      {"<script>a();</script>", "a();"},
      {"<SCRIPT type='text/javascript'>a();</Script>", "a();"},
      {"<script>a();</script><p>x</p><script>\nb();\n</script>",
       "a();\n\nb();\n"},
      {"<script src='x.js'></script><script>a();</script>", "a();"},
      {"<scripts>no</scripts><script>a();</script>", "a();"},
      {"<script>unclosed();", "unclosed();"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DocumentScript(c.html), c.script) << c.html;
}

}  // namespace
}  // namespace cefsim
