// The runtime library's strings, lists and command line, in process.
#include <gtest/gtest.h>

#include "include/cef_command_line.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"
#include "include/internal/cef_string.h"

namespace {

TEST(StringConvertTest, Utf16ToUtf8) {
  struct Case {
    std::u16string in;
    std::string out;
    int result;
  };
  const Case cases[] = {
      {u"", "", 1},
      {u"abc", "abc", 1},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3), 1},
      {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC", 1},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", 1},               // a pair
      {u"\xD800", "\xEF\xBF\xBD", 0},                         // lone high
      {u"x\xDC00y", "x\xEF\xBF\xBDy", 0},                     // lone low
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", 0},       // reversed
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.out));
    cef_string_utf8_t out = {nullptr, 0, nullptr};
    EXPECT_EQ(cef_string_utf16_to_utf8(c.in.data(), c.in.size(), &out),
              c.result);
    ASSERT_NE(out.str, nullptr);
    EXPECT_EQ(std::string(out.str, out.length), c.out);
    EXPECT_NE(out.dtor, nullptr);
    cef_string_utf8_clear(&out);
    EXPECT_EQ(out.str, nullptr);
    EXPECT_EQ(CefString(c.in).ToString(), c.out);
  }
}

TEST(StringConvertTest, Utf8ToUtf16) {
  EXPECT_EQ(CefString(std::string("a\0\xC3\xA9", 4)).ToString16(),
            std::u16string(u"a\0\u00e9", 3));
  EXPECT_EQ(CefString("\xF0\x9F\x98\x80").ToString16(), u"\xD83D\xDE00");
  cef_string_utf16_t out = {nullptr, 0, nullptr};
  EXPECT_EQ(cef_string_utf8_to_utf16("\xC3", 1, &out), 0);  // cut short
  EXPECT_EQ(std::u16string(out.str, out.length), u"\xFFFD");
  cef_string_utf16_clear(&out);
}

TEST(ListValueTest, TypesAndGettersDoNotConvert) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->SetSize(5));
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(list->GetType(i), VTYPE_NULL);
  EXPECT_EQ(list->GetType(5), VTYPE_INVALID);
  list->SetBool(0, true);
  list->SetInt(1, 7);
  list->SetDouble(2, 2.5);
  list->SetString(3, "s");
  EXPECT_EQ(list->GetType(0), VTYPE_BOOL);
  EXPECT_EQ(list->GetType(1), VTYPE_INT);
  EXPECT_EQ(list->GetType(2), VTYPE_DOUBLE);
  EXPECT_EQ(list->GetType(3), VTYPE_STRING);
  EXPECT_EQ(list->GetString(1), CefString(""));
  EXPECT_EQ(list->GetInt(2), 0);
  EXPECT_EQ(list->GetDouble(1), 0.0);
  EXPECT_FALSE(list->GetBool(1));
  EXPECT_EQ(list->GetString(4), CefString(""));
  list->SetInt(7, 1);  // setters grow the list
  EXPECT_EQ(list->GetSize(), 8u);
  EXPECT_EQ(list->GetType(6), VTYPE_NULL);

  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("n");
  EXPECT_TRUE(m->IsValid());
  EXPECT_EQ(m->GetName(), CefString("n"));
  EXPECT_EQ(m->GetArgumentList()->GetSize(), 0u);
}

TEST(CommandLineTest, SwitchesAndArguments) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  const char* argv[] = {"prog", "--type=renderer", "--flag", "arg", "--x="};
  cl->InitFromArgv(5, argv);
  EXPECT_TRUE(cl->HasSwitch("type"));
  EXPECT_EQ(cl->GetSwitchValue("type"), CefString("renderer"));
  EXPECT_TRUE(cl->HasSwitch("flag"));
  EXPECT_EQ(cl->GetSwitchValue("flag"), CefString(""));
  EXPECT_TRUE(cl->HasSwitch("x"));
  EXPECT_FALSE(cl->HasSwitch("Type"));
  CefCommandLine::ArgumentList args;
  cl->GetArguments(args);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0], CefString("arg"));
  cl->AppendSwitch("disable-component-update");
  cl->AppendSwitchWithValue("k", "v");
  std::vector<CefString> all;
  cl->GetArgv(all);
  const std::vector<std::string> expected = {
      "prog", "--type=renderer", "--flag", "--disable-component-update",
      "--k=v", "arg", "--x="};
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i].ToString(), expected[i]);
}

}  // namespace
