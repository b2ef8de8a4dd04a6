// The runtime library's strings, lists and command line, in process.
#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstring>
#include <limits>

#include "include/cef_command_line.h"
#include "include/cef_process_message.h"
#include "include/cef_shared_process_message_builder.h"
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

// Containers as CEF's over base::Value: an owning one set into another is
// taken over (and turns invalid), one that refers into another is copied;
// a reference sees and makes changes in its parent until its entry goes or
// its owner does.
TEST(NestedValuesTest, OwnershipAndReferencesAsCefs) {
  CefRefPtr<CefListValue> parent = CefListValue::Create();
  CefRefPtr<CefListValue> child = CefListValue::Create();
  child->SetInt(0, 1);
  EXPECT_FALSE(child->IsOwned());
  ASSERT_TRUE(parent->SetList(0, child));
  EXPECT_FALSE(child->IsValid());  // taken over
  CefRefPtr<CefListValue> ref = parent->GetList(0);
  ASSERT_TRUE(ref);
  EXPECT_TRUE(ref->IsOwned());
  EXPECT_TRUE(ref->IsSame(parent->GetList(0)));
  EXPECT_EQ(ref->GetInt(0), 1);
  ref->SetInt(1, 2);
  EXPECT_EQ(parent->GetList(0)->GetSize(), 2u);

  // A reference set elsewhere is copied: later changes do not follow.
  ASSERT_TRUE(parent->SetList(1, ref));
  EXPECT_TRUE(ref->IsValid());
  ref->SetInt(0, 9);
  EXPECT_EQ(parent->GetList(1)->GetInt(0), 1);
  EXPECT_TRUE(parent->GetList(1)->IsEqual(CefListValue::Create()) == false);

  // A list set into its own child is copied, not made a cycle.
  ASSERT_TRUE(parent->GetList(1)->SetList(5, parent));
  EXPECT_TRUE(parent->IsValid());
  EXPECT_EQ(parent->GetList(1)->GetList(5)->GetSize(), 2u);

  // Removing or replacing the entry ends the reference; so does the owner
  // going away.
  CefRefPtr<CefListValue> second = parent->GetList(1);
  EXPECT_TRUE(parent->Remove(0));
  EXPECT_FALSE(ref->IsValid());
  EXPECT_EQ(ref->GetSize(), 0u);
  EXPECT_FALSE(ref->SetInt(0, 1));
  EXPECT_TRUE(second->IsValid());  // moved to index 0, still the same list
  EXPECT_TRUE(second->IsSame(parent->GetList(0)));
  parent->SetNull(0);
  EXPECT_FALSE(second->IsValid());

  CefRefPtr<CefDictionaryValue> owner = CefDictionaryValue::Create();
  owner->SetDictionary("d", CefDictionaryValue::Create());
  CefRefPtr<CefDictionaryValue> inner = owner->GetDictionary("d");
  EXPECT_TRUE(inner->IsValid());
  owner = nullptr;
  EXPECT_FALSE(inner->IsValid());
}

// A CefValue holds the container object it is given; set into a list it
// then refers to the new place.
TEST(NestedValuesTest, ValueHoldsItsContainer) {
  CefRefPtr<CefValue> value = CefValue::Create();
  EXPECT_EQ(value->GetType(), VTYPE_NULL);
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetString("k", "v");
  ASSERT_TRUE(value->SetDictionary(dict));
  EXPECT_EQ(value->GetType(), VTYPE_DICTIONARY);
  EXPECT_TRUE(value->GetDictionary()->IsSame(dict));

  CefRefPtr<CefListValue> list = CefListValue::Create();
  ASSERT_TRUE(list->SetValue(0, value));
  EXPECT_EQ(list->GetType(0), VTYPE_DICTIONARY);
  EXPECT_TRUE(value->IsValid());
  EXPECT_TRUE(value->IsOwned());
  value->GetDictionary()->SetInt("n", 3);
  EXPECT_EQ(list->GetDictionary(0)->GetInt("n"), 3);

  // GetValue: a copy of a simple value, a reference to a container.
  list->SetString(1, "s");
  CefRefPtr<CefValue> simple = list->GetValue(1);
  simple->SetInt(5);
  EXPECT_EQ(list->GetType(1), VTYPE_STRING);
  CefRefPtr<CefValue> nested = list->GetValue(0);
  EXPECT_TRUE(nested->GetDictionary()->IsSame(list->GetDictionary(0)));
  CefRefPtr<CefValue> copy = nested->Copy();
  EXPECT_TRUE(copy->IsEqual(nested));
  EXPECT_FALSE(copy->IsSame(nested));
  EXPECT_FALSE(copy->IsOwned());
}

// base::Value::Dict is a flat_map of UTF-8 keys: GetKeys lists them in byte
// order, whatever order they were set in; a lone surrogate is U+FFFD.
TEST(NestedValuesTest, DictionaryKeysInUtf8ByteOrder) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  const std::u16string keys[] = {u"b", u"a", u"B", u"\u00e9", u"\xD83D\xDE00",
                                 u"\xD800", u"ab"};
  for (const std::u16string& key : keys)
    EXPECT_TRUE(dict->SetBool(CefString(key), true));
  // CEF's wrapper refuses an empty key.
  EXPECT_FALSE(dict->SetBool(CefString(), true));
  CefDictionaryValue::KeyList got;
  ASSERT_TRUE(dict->GetKeys(got));
  const std::u16string want[] = {u"B",      u"a",      u"ab",
                                 u"b",      u"\u00e9", u"\uFFFD",
                                 u"\xD83D\xDE00"};
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].ToString16(), want[i]) << i;
  EXPECT_TRUE(dict->HasKey(CefString(u"\uFFFD")));

  // Copy(true) leaves out dictionaries that end up empty.
  dict->SetDictionary("e", CefDictionaryValue::Create());
  dict->GetDictionary("e")->SetDictionary("f", CefDictionaryValue::Create());
  dict->SetList("l", CefListValue::Create());
  EXPECT_TRUE(dict->Copy(false)->HasKey("e"));
  EXPECT_FALSE(dict->Copy(true)->HasKey("e"));
  EXPECT_TRUE(dict->Copy(true)->HasKey("l"));
}

// base::Value stores 0 for a double that is NaN or infinite; the sign of
// zero stays.
TEST(NestedValuesTest, NonFiniteDoublesAreStoredAsZero) {
  const struct {
    double in;
    double kept;
  } kCases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
      {std::numeric_limits<double>::infinity(), 0.0},
      {-std::numeric_limits<double>::infinity(), 0.0},
      {-0.0, -0.0},
      {1e308, 1e308},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    CefRefPtr<CefListValue> list = CefListValue::Create();
    CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
    CefRefPtr<CefValue> value = CefValue::Create();
    list->SetDouble(0, c.in);
    dict->SetDouble("d", c.in);
    value->SetDouble(c.in);
    for (double got : {list->GetDouble(0), dict->GetDouble("d"),
                       value->GetDouble()}) {
      EXPECT_EQ(got, c.kept);
      EXPECT_EQ(std::signbit(got), std::signbit(c.kept));
    }
    EXPECT_EQ(list->GetType(0), VTYPE_DOUBLE);
  }
}

// CefSharedProcessMessageBuilder as CEF 118's: a region of the size asked
// (none of 0 bytes or beyond an int), used up by Build; the message it
// builds has no argument list, is read-only, cannot be copied, and maps the
// same bytes at each GetSharedMemoryRegion.
TEST(SharedProcessMessageTest, BuilderAndMessageAsCefs) {
  const struct {
    size_t size;
    bool valid;
  } kCases[] = {
      {0, false},
      {1, true},
      {4097, true},
      // Whole pages (on Windows, 64 KiB units) of it would pass INT_MAX.
      {static_cast<size_t>(INT_MAX), false},
      {size_t{1} << 31, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    CefRefPtr<CefSharedProcessMessageBuilder> builder =
        CefSharedProcessMessageBuilder::Create("m", c.size);
    ASSERT_TRUE(builder);
    EXPECT_EQ(builder->IsValid(), c.valid);
    EXPECT_EQ(builder->Size(), c.valid ? c.size : 0);
    EXPECT_EQ(builder->Memory() != nullptr, c.valid);
    if (!c.valid) {
      EXPECT_FALSE(builder->Build());
      continue;
    }
    std::memset(builder->Memory(), 0x5A, c.size);
    CefRefPtr<CefProcessMessage> message = builder->Build();
    ASSERT_TRUE(message);
    EXPECT_FALSE(builder->IsValid());
    EXPECT_EQ(builder->Size(), 0u);
    EXPECT_EQ(builder->Memory(), nullptr);
    EXPECT_FALSE(builder->Build());

    EXPECT_TRUE(message->IsValid());
    EXPECT_TRUE(message->IsReadOnly());
    EXPECT_EQ(message->GetName(), CefString("m"));
    EXPECT_FALSE(message->GetArgumentList());
    EXPECT_FALSE(message->Copy());
    CefRefPtr<CefSharedMemoryRegion> a = message->GetSharedMemoryRegion();
    CefRefPtr<CefSharedMemoryRegion> b = message->GetSharedMemoryRegion();
    ASSERT_TRUE(a && a->IsValid());
    EXPECT_EQ(a->Size(), c.size);
    static_cast<unsigned char*>(a->Memory())[c.size - 1] = 0x11;
    EXPECT_EQ(static_cast<unsigned char*>(b->Memory())[c.size - 1], 0x11);
    if (c.size > 1) {
      EXPECT_EQ(static_cast<unsigned char*>(b->Memory())[0], 0x5A);
    }
  }
  // A list message has no region.
  EXPECT_FALSE(CefProcessMessage::Create("n")->GetSharedMemoryRegion());
}

}  // namespace
