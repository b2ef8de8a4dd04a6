/*
 * Checks how exception text is taken apart, using tables of literal strings and no script engine.
 * One table feeds whole messages to SplitExceptionMessage, the other feeds stack traces to
 * FirstStackFramePosition. Each row is traced by its input, so a failure names the text that
 * caused it.
 */
#include "text/exception_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pelk {

namespace {

// Cuts each UTF-16 unit down to one char, which is lossless only for ASCII, as the rows here are.
std::string Narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

}  // namespace

// The first ": " splits, and only after an identifier: "Uncaught Error: a: b" gives "Error" and
// "a: b", while "1x: y" stays whole because a name cannot start with a digit.
TEST(ExceptionTextTest, MessageSplitsIntoNameAndMessage) {
  const struct {
    std::u16string_view text;
    const char* name;
    const char* message;
  } cases[] = {
      {u"Uncaught TypeError: x is not a function", "TypeError",
       "x is not a function"},
      {u"Uncaught SyntaxError: Unexpected token ')'", "SyntaxError",
       "Unexpected token ')'"},
      {u"Uncaught Error: a: b", "Error", "a: b"},
      {u"Uncaught Error: ", "Error", ""},
      {u"Uncaught 42", "", "42"},
      {u"Uncaught boom", "", "boom"},
      {u"Uncaught not a name: x", "", "not a name: x"},
      {u"Uncaught 1x: y", "", "1x: y"},
      {u"Uncaught My_Error$2: z", "My_Error$2", "z"},
      {u"RangeError: too far", "RangeError", "too far"},
      {u"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    const ExceptionParts parts = SplitExceptionMessage(c.text);
    EXPECT_EQ(Narrow(parts.name), c.name);
    EXPECT_EQ(Narrow(parts.message), c.message);
  }
}

TEST(ExceptionTextTest, PositionComesFromTheFirstFrame) {
  const struct {
    std::u16string_view stack;
    bool found;
    int line;
    int column;
  } cases[] = {
      {u"Error: boom\n    at <anonymous>:3:15\n    at f (x.js:9:9)", true, 3,
       15},
      {u"Error: boom\n    at f (https://a.example:8080/p.js:12:7)\n", true,
       12, 7},
      {u"TypeError: bad\r\n    at g (file:///a.js:1:2)\r\n", true, 1, 2},
      // A message line that looks like a frame does not count.
      {u"Error: at x:1:2\n    at h (y.js:4:5)", true, 4, 5},
      {u"Error: boom", false, 0, 0},
      {u"Error: boom\n    at native", false, 0, 0},
      {u"Error: boom\n    at f (x.js:7)", false, 0, 0},
      {u"Error: boom\n    at f (x.js:0:3)", false, 0, 0},
      {u"Error: boom\n    at f (x.js:99999999999:3)", false, 0, 0},
      {u"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.stack));
    const StackPosition position = FirstStackFramePosition(c.stack);
    EXPECT_EQ(position.found, c.found);
    // Rows without a position leave line and column unchecked; their zeros are only fillers.
    if (c.found) {
      EXPECT_EQ(position.line, c.line);
      EXPECT_EQ(position.column, c.column);
    }
  }
}

}  // namespace pelk
