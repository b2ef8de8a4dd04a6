// The kit's values and its strict JSON reader: texts that must read as a
// given value, texts that must be refused where they go wrong, the limits
// of depth and of numbers, and the writer read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "pelk_hostkit/json.h"
#include "pelk_hostkit/value.h"
#include "pelk_hostkit/wire_format.h"

namespace {

using pelk_hostkit::JsonParse;
using pelk_hostkit::ParseJson;
using pelk_hostkit::Value;

// Wrapping the list in Value::Object fixes the kind, so Obj({}) is an empty object and not null.
// Order and repeated keys stay as listed, which the duplicate-key case in ValidTexts relies on.
Value Obj(std::initializer_list<Value::Member> members) {
  return Value(Value::Object(members));
}
// The entries may mix kinds because plain literals convert to Value: Arr({1, "a"}) holds an int
// and a string. Arr({}) is an empty array, which does not equal Obj({}).
Value Arr(std::initializer_list<Value> entries) {
  return Value(Value::Array(entries));
}

TEST(JsonTest, ValidTexts) {
  const struct {
    std::string text;
    Value expected;
  } kCases[] = {
      {"null", Value()},
      {"true", Value(true)},
      {" \t\r\nfalse\n", Value(false)},
      {"0", Value(0)},
      {"-1", Value(-1)},
      {"2147483647", Value(2147483647)},
      {"-2147483648", Value(std::numeric_limits<int32_t>::min())},
      // Beyond int32, or with a fraction or exponent: a double.
      {"2147483648", Value(2147483648.0)},
      {"-2147483649", Value(-2147483649.0)},
      {"12345678901234567890", Value(12345678901234567890.0)},
      {"1.0", Value(1.0)},
      {"1e2", Value(100.0)},
      {"1E+2", Value(100.0)},
      {"-1.5e-3", Value(-0.0015)},
      {"0.1", Value(0.1)},
      {"-0", Value(-0.0)},
      {"-0.0", Value(-0.0)},
      {"1.7976931348623157e308", Value(1.7976931348623157e308)},
      {"5e-324", Value(5e-324)},
      // Too small for a double: zero, signed.
      {"1e-400", Value(0.0)},
      {"-1e-400", Value(-0.0)},
      {"0.00000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000"
       "0000001",
       Value(0.0)},
      {R"("")", Value("")},
      {R"("abc")", Value("abc")},
      {R"("\"\\\/\b\f\n\r\t")", Value("\"\\/\b\f\n\r\t")},
      {R"("\u0000")", Value(std::string(1, '\0'))},
      {R"("\u00e9\u00E9")", Value("\xC3\xA9\xC3\xA9")},
      {R"("\u20ac")", Value("\xE2\x82\xAC")},
      // A pair is one character; a lone half of one is U+FFFD.
      {R"("\ud83d\ude00")", Value("\xF0\x9F\x98\x80")},
      {R"("\ud83d")", Value("\xEF\xBF\xBD")},
      {R"("\ude00")", Value("\xEF\xBF\xBD")},
      {R"("\ude00\ud83d")", Value("\xEF\xBF\xBD\xEF\xBF\xBD")},
      {R"("\ud83dx")", Value("\xEF\xBF\xBDx")},
      {R"("\ud83d\u0041")", Value("\xEF\xBF\xBD" "A")},
      {R"("\ud83d\ud83d\ude00")", Value("\xEF\xBF\xBD\xF0\x9F\x98\x80")},
      // UTF-8 as is, at each length, and at the edges of what is allowed.
      {"\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
       Value("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")},
      {"\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF\"",
       Value("\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF")},
      {"\"\x7F\"", Value("\x7F")},
      {"[]", Arr({})},
      {"[ ]", Arr({})},
      {"{}", Obj({})},
      {"[1,\"a\",null,[true]]", Arr({1, "a", Value(), Arr({true})})},
      {R"({"b":1,"a":[2]})", Obj({{"b", 1}, {"a", Arr({2})}})},
      // Members keep their order, duplicates included.
      {R"({"k":1,"k":2})", Obj({{"k", 1}, {"k", 2}})},
      {R"({"\u00e9":{"":null}})", Obj({{"\xC3\xA9", Obj({{"", Value()}})}})},
      {" [ 1 , { \"x\" : -0 } ] ", Arr({1, Obj({{"x", -0.0}})})},
  };
  for (const auto& c : kCases) {
    const JsonParse parse = ParseJson(c.text);
    // A refused text has no value worth comparing, so this ends the test at the first such case,
    // and the cases after it do not run.
    ASSERT_TRUE(parse.ok) << c.text << ": " << parse.error;
    // The value is written back as JSON in the message, so a mismatch shows what was read and not
    // just that it differed.
    EXPECT_EQ(parse.value, c.expected) << c.text << " read as "
                                       << pelk_hostkit::WriteJson(parse.value);
  }
}

TEST(JsonTest, InvalidTextsSayWhereAndWhy) {
  const struct {
    // A std::string and not a char pointer, because one case carries a NUL byte inside its quotes
    // and gives its length, 5, explicitly.
    std::string text;
    size_t offset;
    const char* error;  // part of the message
  } kCases[] = {
      {"", 0, "unexpected end of text"},
      {"   ", 3, "unexpected end of text"},
      {"nul", 3, "unexpected end of text"},
      {"nulL", 3, "unexpected character 'L'"},
      {"True", 0, "unexpected character 'T'"},
      {"undefined", 0, "unexpected character 'u'"},
      {"NaN", 0, "unexpected character 'N'"},
      {"Infinity", 0, "unexpected character 'I'"},
      {"-Infinity", 1, "unexpected character 'I'"},
      {"1 2", 2, "text after the value"},
      {"{} {}", 3, "text after the value"},
      {"\xEF\xBB\xBF{}", 0, "byte 0xef"},
      {"+1", 0, "unexpected character '+'"},
      {"01", 1, "text after the value"},
      {"[01]", 2, "unexpected character '1'"},
      {"-", 1, "unexpected end of text"},
      {"-a", 1, "unexpected character 'a'"},
      {"1.", 2, "unexpected end of text"},
      {"1.e3", 2, "unexpected character 'e'"},
      {".5", 0, "unexpected character '.'"},
      {"1e", 2, "unexpected end of text"},
      {"1e+", 3, "unexpected end of text"},
      {"0x10", 1, "text after the value"},
      {"1e400", 0, "number out of range"},
      {"-1e400", 0, "number out of range"},
      {"[1e309]", 1, "number out of range"},
      {"[", 1, "unexpected end of text"},
      {"[1,]", 3, "unexpected character ']'"},
      {"[,1]", 1, "unexpected character ','"},
      {"[1 2]", 3, "unexpected character '2'"},
      {"]", 0, "unexpected character ']'"},
      {"{\"a\"}", 4, "unexpected character '}'"},
      {"{\"a\":}", 5, "unexpected character '}'"},
      {"{\"a\":1,}", 7, "unexpected character '}'"},
      {"{a:1}", 1, "unexpected character 'a'"},
      {"{'a':1}", 1, "unexpected character '''"},
      {"{1:1}", 1, "unexpected character '1'"},
      {"{\"a\" 1}", 5, "unexpected character '1'"},
      {"[1] // c", 4, "text after the value"},
      {"/* c */ 1", 0, "unexpected character '/'"},
      {"\"abc", 4, "unexpected end of text"},
      {"\"a\nb\"", 2, "unescaped control character"},
      {"\"a\tb\"", 2, "unescaped control character"},
      {std::string("\"a\0b\"", 5), 2, "unescaped control character"},
      {"\"\\x41\"", 2, "invalid escape"},
      {"\"\\'\"", 2, "invalid escape"},
      {"\"\\", 2, "unexpected end of text"},
      {"\"\\u12\"", 5, "invalid \\u escape"},
      {"\"\\u12", 5, "unexpected end of text"},
      {"\"\\u12G4\"", 5, "invalid \\u escape"},
      {"\"\\U0041\"", 2, "invalid escape"},
      {"\"\\ud83d\\uZZZZ\"", 9, "invalid \\u escape"},
      // Ill-formed UTF-8: a lone continuation byte, a cut sequence, an
      // overlong form, an encoded surrogate, beyond U+10FFFF, bytes that
      // never occur.
      {"\"\x80\"", 1, "invalid UTF-8"},
      {"\"a\xC3\"", 2, "invalid UTF-8"},
      {"\"\xC3", 1, "invalid UTF-8"},
      {"\"\xE2\x82\"", 1, "invalid UTF-8"},
      {"\"\xC0\xAF\"", 1, "invalid UTF-8"},
      {"\"\xC1\xBF\"", 1, "invalid UTF-8"},
      {"\"\xE0\x9F\xBF\"", 1, "invalid UTF-8"},
      {"\"\xF0\x8F\xBF\xBF\"", 1, "invalid UTF-8"},
      {"\"\xED\xA0\x80\"", 1, "invalid UTF-8"},
      {"\"\xED\xBF\xBF\"", 1, "invalid UTF-8"},
      {"\"\xF4\x90\x80\x80\"", 1, "invalid UTF-8"},
      {"\"\xF5\x80\x80\x80\"", 1, "invalid UTF-8"},
      {"\"\xFF\"", 1, "invalid UTF-8"},
      {"\"\xF0\x9F\x98\"", 1, "invalid UTF-8"},
      {"\xC3\xA9", 0, "byte 0xc3"},
  };
  for (const auto& c : kCases) {
    const JsonParse parse = ParseJson(c.text);
    // These are EXPECT checks, so one wrong case still lets its other checks and the remaining
    // cases report.
    EXPECT_FALSE(parse.ok) << c.text;
    EXPECT_EQ(parse.offset, c.offset) << c.text << ": " << parse.error;
    EXPECT_NE(parse.error.find(c.error), std::string::npos)
        << c.text << ": " << parse.error;
    // The position has to appear in the message as well as in the offset field, so a caller that
    // only logs the error still learns where the text went wrong.
    EXPECT_NE(parse.error.find("at offset " + std::to_string(c.offset)),
              std::string::npos)
        << parse.error;
    // No partly built value may leak out: "[1,]" has already read its 1 when it fails, yet the
    // result is null.
    EXPECT_TRUE(parse.value.is_null()) << c.text;
  }
}

// Builds the text with loops, so a million levels cost only memory here. Nested(2, "[", "]", "1")
// gives [[1]], and with {"k": and } as the brackets it gives {"k":{"k":1}}.
std::string Nested(size_t levels, const char* open, const char* close,
                   const char* inner) {
  std::string text;
  for (size_t i = 0; i < levels; ++i) text += open;
  text += inner;
  for (size_t i = 0; i < levels; ++i) text += close;
  return text;
}

// The value itself is depth 0: kMaxValueDepth + 1 levels of brackets read,
// one more does not, in arrays and in objects alike, and a deep text can
// never exhaust the reader's stack.
TEST(JsonTest, DepthLimit) {
  const size_t kLimit = pelk_wire::kMaxValueDepth;
  const struct {
    size_t levels;
    // Passed to ParseJson as its second argument. Zero still admits one pair of brackets, since
    // the outermost value sits at depth 0, and the kLimit + 2 rows show that a caller can raise
    // the limit above kMaxValueDepth.
    size_t max_depth;
    bool ok;
  } kCases[] = {
      {kLimit + 1, kLimit, true},
      {kLimit + 2, kLimit, false},
      {1, 0, true},
      {2, 0, false},
      {kLimit + 3, kLimit + 2, true},
      {kLimit + 4, kLimit + 2, false},
      {1000000, kLimit, false},
  };
  for (const auto& c : kCases) {
    // The pair type is spelled out because the loop could not deduce an element type from nested
    // bare braces.
    for (const auto& brackets :
         {std::pair<const char*, const char*>{"[", "]"},
          std::pair<const char*, const char*>{"{\"k\":", "}"}}) {
      const std::string text =
          Nested(c.levels, brackets.first, brackets.second, "1");
      const JsonParse parse = ParseJson(text, c.max_depth);
      EXPECT_EQ(parse.ok, c.ok) << c.levels << " " << brackets.first << " "
                                << parse.error;
      // With max_depth 0, [[1]] must fail at offset 1 and {"k":{"k":1}} at offset 5, the length of
      // one opening. In the million-level case this also shows that reading stopped at the limit
      // and not at the far end.
      if (!c.ok) {
        EXPECT_NE(parse.error.find("nesting deeper than the limit"),
                  std::string::npos)
            << parse.error;
        // Points at the first bracket past the limit.
        EXPECT_EQ(parse.offset,
                  (c.max_depth + 1) * std::strlen(brackets.first));
      }
    }
  }
  // Scalars at the deepest level do not count as a level.
  EXPECT_TRUE(ParseJson(Nested(kLimit + 1, "[", "]", "\"x\"")).ok);
}

TEST(JsonTest, NumbersKeepTheirKind) {
  const JsonParse zero = ParseJson("[0,-0,0.0]");
  ASSERT_TRUE(zero.ok);
  EXPECT_TRUE(zero.value[0].is_int());
  // An int has no negative zero, so "-0" has to become a double to keep its sign, although it has
  // no fraction or exponent.
  EXPECT_TRUE(zero.value[1].is_double());
  // The sign bit is tested directly because -0.0 == 0.0 holds for doubles, and an equality check
  // would pass either way.
  EXPECT_TRUE(std::signbit(zero.value[1].number_value()));
  EXPECT_TRUE(zero.value[2].is_double());
  EXPECT_FALSE(std::signbit(zero.value[2].number_value()));
  // The shortest round trip of doubles.
  for (double d : {0.1, 1.0 / 3, 1e21, 1e-7, 123456789.125, -2.5e-308,
                   std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::denorm_min()}) {
    const std::string text = pelk_hostkit::WriteJson(Value(d));
    const JsonParse parse = ParseJson(text);
    ASSERT_TRUE(parse.ok) << text;
    // Exact equality is meant, with no tolerance: the digits written must lead back to the very
    // same double, down to the smallest denormal.
    EXPECT_EQ(parse.value.number_value(), d) << text;
  }
}

TEST(ValueTest, AccessorsOfEachKind) {
  const Value v = ParseJson(R"({"a":[1,2.5,"s",true,null],"o":{"k":"v"}})")
                      .value;
  // The lookups below all go through this object, so the test stops here if it was not read as
  // one.
  ASSERT_TRUE(v.is_object());
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(v["a"].size(), 5u);
  EXPECT_EQ(v["a"][0].int_value(), 1);
  // number_value also serves ints, widening 1 to 1.0; int_value does not convert the other way, as
  // the 2.5 entry shows.
  EXPECT_EQ(v["a"][0].number_value(), 1.0);
  EXPECT_EQ(v["a"][1].number_value(), 2.5);
  EXPECT_EQ(v["a"][1].int_value(), 0);  // a double is no int
  EXPECT_EQ(v["a"][2].string_value(), "s");
  EXPECT_TRUE(v["a"][3].bool_value());
  EXPECT_TRUE(v["a"][4].is_null());
  EXPECT_EQ(v["o"]["k"].string_value(), "v");
  // Anything missing, or of another kind, reads as empty.
  EXPECT_TRUE(v["missing"].is_null());
  // Find answers nullptr for an absent key, where operator[] gives a null value that can be
  // indexed further.
  EXPECT_EQ(v.Find("missing"), nullptr);
  // Index 99 in an array of five is an ordinary lookup that finds nothing, and so is a string key
  // used on an array.
  EXPECT_TRUE(v["a"][99].is_null());
  EXPECT_TRUE(v["a"]["k"].is_null());
  EXPECT_EQ(v["o"].string_value(), "");
  EXPECT_TRUE(v["o"].array().empty());
  // The string "s" does not count as true: bool_value reads the bool kind only and gives false
  // otherwise.
  EXPECT_FALSE(v["a"][2].bool_value());
  // The last of duplicate members is the one found.
  EXPECT_EQ(ParseJson(R"({"k":1,"k":2})").value["k"].int_value(), 2);
}

TEST(ValueTest, EqualityAndBuilders) {
  // NaN differs from itself as a plain double, but two NaN values must compare equal as Value, so
  // Value equality cannot simply fall back on the double comparison.
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    // The pairs also fix that member order counts in objects, and that strings compare over their
    // full length: "a\0b" with length 3 is not "a", though a comparison of C strings would stop at
    // the NUL.
    Value a, b;
    bool equal;
  } kCases[] = {
      {Value(), Value(nullptr), true},
      {Value(1), Value(1.0), false},
      {Value(0.0), Value(-0.0), false},
      {Value(kNaN), Value(kNaN), true},
      {Value(true), Value(1), false},
      {Value("1"), Value(1), false},
      {Value(""), Value(), false},
      {Arr({}), Obj({}), false},
      {Arr({1, 2}), Arr({2, 1}), false},
      {Obj({{"a", 1}, {"b", 2}}), Obj({{"b", 2}, {"a", 1}}), false},
      {Obj({{"a", Arr({Value()})}}), Obj({{"a", Arr({Value()})}}), true},
      {Value(std::string("a\0b", 3)), Value("a"), false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.a == c.b, c.equal)
        << pelk_hostkit::WriteJson(c.a) << " " << pelk_hostkit::WriteJson(c.b);
    // Checks that != is the exact opposite of == for the same pair.
    EXPECT_EQ(c.a != c.b, !c.equal);
  }

  Value built = Value::NewObject();
  // Set returns the stored value itself and not a copy, so the chained Append lands inside built;
  // the expected {"list":[1]} part depends on that.
  built.Set("list", Value::NewArray()).Append(1);
  built.Set("x", "first");
  // Unlike the reader, which keeps repeated members, Set leaves a single "x".
  built.Set("x", "second");  // replaces, in its place
  Value text("turned into an array");
  // Append on a string drops the text and starts an array, so the result holds one null and
  // nothing of the old content.
  text.Append(Value());
  EXPECT_EQ(built, Obj({{"list", Arr({1})}, {"x", "second"}}));
  EXPECT_EQ(text, Arr({Value()}));
}

// What the writer gives reads back as the same value; what it cannot
// write (NaN, the infinities) becomes null.
TEST(ValueTest, WrittenJsonReadsBack) {
  // Gathers what the writer could lose: characters that need escapes, bytes above ASCII, a slash,
  // empty containers, and ints next to doubles, with -0.0 among them.
  const Value v = Obj({
      {"s", "q\"b\\ \n\r\t\b\f \x01\x1F \xC3\xA9 /"},
      {"n", Arr({0, -1, 2147483647, 0.5, -0.0, 1e300})},
      {"e", Obj({})},
      {"\x7F", Arr({Arr({}), Value(), false})},
  });
  const std::string text = pelk_hostkit::WriteJson(v);
  // The string's own newline must come out escaped, and the writer may put no line break between
  // members, so the text stays on one line.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("\\u0001\\u001f"), std::string::npos) << text;
  const JsonParse parse = ParseJson(text);
  ASSERT_TRUE(parse.ok) << parse.error;
  // Strict equality makes this a check of kinds too: 0 has to return as an int, and -0.0 as a
  // negative double.
  EXPECT_EQ(parse.value, v) << text;

  EXPECT_EQ(pelk_hostkit::WriteJson(
                Arr({std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), -0.0, 1e21})),
            "[null,null,-0,1e+21]");
}

}  // namespace
