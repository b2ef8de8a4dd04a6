// What the texts of a script exception say: its name and message, and where
// a stack's first frame points.
#ifndef PELK_TEXT_EXCEPTION_TEXT_H_
#define PELK_TEXT_EXCEPTION_TEXT_H_

#include <cstddef>
#include <string_view>

namespace pelk {

// V8's message of an exception, "Uncaught TypeError: x is not a function",
// as the error's name ("TypeError") and its own message. A message without
// a name ("Uncaught 42", "Uncaught boom") has an empty name.
struct ExceptionParts {
  std::u16string_view name;
  std::u16string_view message;
};
ExceptionParts SplitExceptionMessage(std::u16string_view text);

// The line and column (1-based) of a stack's first frame, the first line
// starting with "    at " and ending "...:LINE:COLUMN" or "...:LINE:COLUMN)".
struct StackPosition {
  bool found = false;
  int line = 0;
  int column = 0;
};
StackPosition FirstStackFramePosition(std::u16string_view stack);

}  // namespace pelk

#endif  // PELK_TEXT_EXCEPTION_TEXT_H_
