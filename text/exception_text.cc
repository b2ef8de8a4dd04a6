/*
 * Takes V8's exception texts apart without copying. SplitExceptionMessage returns views into the
 * caller's text, which must outlive them, while FirstStackFramePosition walks a stack line by line
 * and reads its numbers from the right.
 */
#include "text/exception_text.h"

namespace pelk {

namespace {

constexpr std::u16string_view kUncaught = u"Uncaught ";
constexpr std::u16string_view kSeparator = u": ";
constexpr std::u16string_view kFrameStart = u"    at ";

// An error's name as V8 prints it: letters, digits, '_' and '$', not
// starting with a digit.
bool IsNameText(std::u16string_view text) {
  if (text.empty() || (text[0] >= u'0' && text[0] <= u'9'))
    return false;
  for (const char16_t c : text) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                    (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
    if (!ok)
      return false;
  }
  return true;
}

// The number that ends |text| (digits only, at most 9 of them), with
// |text| cut before it; -1 when there is none.
int TakeTrailingNumber(std::u16string_view* text) {
  // Counting up to ten digits tells a run that is too long from one of nine. Nine digits at most,
  // 999999999, still fit an int. A rejected run leaves the text uncut.
  size_t digits = 0;
  while (digits < text->size() && digits < 10) {
    const char16_t c = (*text)[text->size() - 1 - digits];
    if (c < u'0' || c > u'9')
      break;
    ++digits;
  }
  if (digits == 0 || digits > 9)
    return -1;
  int value = 0;
  for (size_t i = text->size() - digits; i < text->size(); ++i)
    value = value * 10 + ((*text)[i] - u'0');
  text->remove_suffix(digits);
  return value;
}

}  // namespace

ExceptionParts SplitExceptionMessage(std::u16string_view text) {
  if (text.substr(0, kUncaught.size()) == kUncaught)
    text.remove_prefix(kUncaught.size());
  const size_t separator = text.find(kSeparator);
  // Only the first separator counts, and only after a plain name: "TypeError: a: b" gives
  // "TypeError" and "a: b", but "not a name: b" stays whole as the message.
  if (separator != std::u16string_view::npos &&
      IsNameText(text.substr(0, separator)))
    return {text.substr(0, separator),
            text.substr(separator + kSeparator.size())};
  return {std::u16string_view(), text};
}

StackPosition FirstStackFramePosition(std::u16string_view stack) {
  size_t start = 0;
  while (start < stack.size()) {
    size_t end = stack.find(u'\n', start);
    if (end == std::u16string_view::npos)
      end = stack.size();
    std::u16string_view line = stack.substr(start, end - start);
    start = end + 1;
    if (line.substr(0, kFrameStart.size()) != kFrameStart)
      continue;
    if (!line.empty() && line.back() == u'\r')
      line.remove_suffix(1);
    if (!line.empty() && line.back() == u')')
      line.remove_suffix(1);
    StackPosition position;
    // For "    at f (a.js:12:5)" the bracket is gone by now, so this takes 5, and after the colon
    // is cut the next call takes 12.
    const int column = TakeTrailingNumber(&line);
    // The first frame decides. When it has no position the result is "not found", and later frames
    // are not tried.
    if (column < 1 || line.empty() || line.back() != u':')
      return position;
    line.remove_suffix(1);
    const int line_number = TakeTrailingNumber(&line);
    if (line_number < 1 || line.empty() || line.back() != u':')
      return position;
    position.found = true;
    position.line = line_number;
    position.column = column;
    return position;
  }
  return StackPosition();
}

}  // namespace pelk
