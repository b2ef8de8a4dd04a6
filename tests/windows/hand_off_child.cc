// The renderer's side of a hand-off, alone: calls the product's
// HandOffResult for the ControlBlock named on the command line.
//   hand_off_child NAME text    "héllo" (six bytes of UTF-8)
//   hand_off_child NAME empty   no result text
//   hand_off_child NAME twice   "héllo", then "second" in the same process
// Exit code: 10 when every call returned true, 20 when one returned false,
// 30 for a bad command line.
#include <cstring>
#include <string>

#include "evaluate/hand_off_result.h"

using pelk::HandOffResult;

int main(int argc, char** argv) {
  if (argc != 3)
    return 30;
  const char* name = argv[1];
  const std::string mode = argv[2];
  std::u16string texts[2];
  int count = 1;
  if (mode == "text") {
    texts[0] = u"h\u00e9llo";
  } else if (mode == "empty") {
    texts[0] = u"";
  } else if (mode == "twice") {
    texts[0] = u"h\u00e9llo";
    texts[1] = u"second";
    count = 2;
  } else {
    return 30;
  }
  for (int i = 0; i < count; ++i) {
    if (!HandOffResult(name, CefString(texts[i])))
      return 20;
  }
  return 10;
}
