/*
 * Checks how ValueJsonWriter turns script values into JSON text and how it reports the values it
 * cannot write. Fake values are built, nested or made to throw, then passed to WriteJson, which
 * runs one writer over one JsonText and gathers the result, the text and the failure details in a
 * Written. The tests cover the form of each kind, containers, cycles, the depth limit, reads that
 * throw and the size limit.
 */
#include "evaluate/value_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/product/fake_script_values.h"

namespace pelk {

namespace {

using V = CefRefPtr<CefV8Value>;

// |failure| and |read_failure| matter when |ok| is false; |json| is then whatever text had been
// stored, not a complete document.
struct Written {
  bool ok;
  std::string json;
  ValueJsonFailure failure;
  std::string read_failure;
};

// Each call uses a fresh text and writer, so no state passes from one value to the next. The
// results are copied into strings because both objects end with the call. The default limit is the
// largest 64-bit number, in effect none.
Written WriteJson(V value, uint64_t limit = UINT64_MAX) {
  JsonText text(limit);
  ValueJsonWriter writer(&text);
  const bool ok = writer.Write(value);
  return {ok, std::string(text.data(), text.size()), writer.failure(),
          writer.read_failure_message().ToString()};
}

V Str(const std::u16string& text) { return FakeV8Value::String(text); }
V Num(double value) { return FakeV8Value::Number(value); }

}  // namespace

// Several kinds share the text null, so the type name is checked as well: it is what tells
// undefined, NaN, an invalid date and a function apart. Unlike ResultText, whole numbers above the
// 32-bit range stay without decimals here, and -0 keeps its sign. A lone surrogate is written as
// an escape, since it has no valid UTF-8 form.
TEST(ValueJsonTest, EachKindHasItsForm) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    V value;
    const char* json;
    const char* type;
  } cases[] = {
      {"undefined", FakeV8Value::Undefined(), "null", "undefined"},
      {"null", FakeV8Value::Null(), "null", "null"},
      {"true", FakeV8Value::Bool(true), "true", "boolean"},
      {"false", FakeV8Value::Bool(false), "false", "boolean"},
      {"int", Num(-7), "-7", "number"},
      {"uint", Num(3000000000.0), "3000000000", "number"},
      {"-0", Num(-0.0), "-0", "number"},
      {"double", Num(0.5), "0.5", "number"},
      {"NaN", Num(nan), "null", "number"},
      {"-Infinity", Num(-inf), "null", "number"},
      {"string", Str(u"a\"\n\xD800"), "\"a\\\"\\n\\uD800\"", "string"},
      {"date", FakeDate::FromUnixMilliseconds(1704164645678),
       "\"2024-01-02T03:04:05.678Z\"", "date"},
      {"invalid date", new FakeDate(INT64_MAX), "null", "date"},
      {"function", FakeContainer::Function(), "null", "function"},
      {"symbol", new FakeOther(), "null", "other"},
      {"empty array", FakeContainer::Array(), "[]", "array"},
      {"empty object", FakeContainer::Object(), "{}", "object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Written w = WriteJson(c.value);
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.json, c.json);
    EXPECT_STREQ(ValueTypeName(*c.value), c.type);
  }
}

// Entries without a JSON form: null in an array, left out of an object;
// keys in the order GetKeys gives them, escaped as strings.
TEST(ValueJsonTest, ContainersKeepOrderAndDropWhatJsonCannotHold) {
  CefRefPtr<FakeContainer> array = FakeContainer::Array();
  // The four entries after the 1 have no JSON form, yet each still takes a place as null, so "x"
  // keeps index 5.
  array->Push(Num(1))
      ->Push(nullptr)
      ->Push(FakeV8Value::Undefined())
      ->Push(FakeContainer::Function())
      ->Push(new FakeOther())
      ->Push(Str(u"x"));
  CefRefPtr<FakeContainer> object = FakeContainer::Object();
  // "u", "f" and "s" vanish together with their keys, while "0" stays because null is a JSON
  // value. Its place at the end shows that keys are not sorted.
  object->Set("z", Num(1))
      ->Set("u", FakeV8Value::Undefined())
      ->Set("f", FakeContainer::Function())
      ->Set("a\"b", array)
      ->Set("s", new FakeOther())
      ->Set("0", FakeV8Value::Null());
  const Written w = WriteJson(object);
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.json, "{\"z\":1,\"a\\\"b\":[1,null,null,null,null,\"x\"],\"0\":null}");
}

// The same object twice side by side is no cycle; through any path back to
// an outer one it is.
TEST(ValueJsonTest, CyclesAreFoundSharedObjectsAreNot) {
  // The second visit to |shared| comes after the first has ended, so it is not inside itself and
  // is written out again in full.
  CefRefPtr<FakeContainer> shared = FakeContainer::Object();
  shared->Set("k", Num(2));
  CefRefPtr<FakeContainer> twice = FakeContainer::Array();
  twice->Push(shared)->Push(shared);
  Written w = WriteJson(twice);
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.json, "[{\"k\":2},{\"k\":2}]");

  CefRefPtr<FakeContainer> self = FakeContainer::Object();
  self->Set("me", self);
  CefRefPtr<FakeContainer> outer = FakeContainer::Array();
  CefRefPtr<FakeContainer> middle = FakeContainer::Object();
  CefRefPtr<FakeContainer> inner = FakeContainer::Array();
  // The longer loop runs outer, middle, inner and back to outer, through arrays and an object
  // alike.
  outer->Push(Num(1))->Push(middle);
  middle->Set("in", inner);
  inner->Push(outer);
  for (V cyclic : {V(self), V(outer)}) {
    w = WriteJson(cyclic);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.failure, ValueJsonFailure::kCycle);
  }
  // Break the fakes' own cycles.
  self->Clear();
  inner->Clear();
}

// The value itself is depth 0: an array at depth 1000 is fine, one deeper
// is not.
TEST(ValueJsonTest, DepthLimit) {
  for (const size_t levels : {size_t{1001}, size_t{1002}}) {
    CefRefPtr<FakeContainer> top = FakeContainer::Array();
    CefRefPtr<FakeContainer> at = top;
    // Starts at 1 because |top| is already the first level: 1001 levels put the innermost array at
    // depth 1000, 1002 put it at 1001.
    for (size_t i = 1; i < levels; ++i) {
      CefRefPtr<FakeContainer> next = FakeContainer::Array();
      at->Push(next);
      at = next;
    }
    const Written w = WriteJson(top);
    EXPECT_EQ(w.ok, levels == 1001) << levels;
    if (w.ok)
      EXPECT_EQ(w.json, std::string(1001, '[') + std::string(1001, ']'));
    else
      EXPECT_EQ(w.failure, ValueJsonFailure::kTooDeep);
  }
}

TEST(ValueJsonTest, ThrowingReadsFailWithTheirMessage) {
  CefRefPtr<FakeContainer> object = FakeContainer::Object();
  // The third argument makes reading "bad" throw with that message; "a" before it reads normally.
  object->Set("a", Num(1))->Set("bad", nullptr, "Uncaught Error: no way");
  Written w = WriteJson(object);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.failure, ValueJsonFailure::kReadFailed);
  EXPECT_EQ(w.read_failure, "Uncaught Error: no way");
  // The writer must clear the exception it met, or it would stay on the object after the failure.
  EXPECT_FALSE(object->HasException());

  CefRefPtr<FakeContainer> array = FakeContainer::Array();
  array->Push(Num(1))->Push(Num(2));
  // Index 1 is the second entry, so the failure comes when part of the array has already been
  // read.
  array->ThrowAt(1);
  w = WriteJson(array);
  EXPECT_EQ(w.failure, ValueJsonFailure::kReadFailed);
  EXPECT_EQ(w.read_failure, "Uncaught Error: entry");
}

// The limit stops the walk where it is passed: no more reads of the page.
TEST(ValueJsonTest, TooLargeStopsReading) {
  CefRefPtr<FakeContainer> array = FakeContainer::Array();
  for (int i = 0; i < 100; ++i)
    array->Push(Str(u"0123456789"));
  const Written w = WriteJson(array, 200);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.failure, ValueJsonFailure::kTooLarge);
  // The bracket and the first n strings with their commas take 13n bytes: 195 for 15 strings, 208
  // for 16, which passes 200. The check must come before the next WriteJson, which reads the same
  // array again. There the limit equals the full length, 1200 + 99 + 2 = 1301, and a text of
  // exactly that size is accepted.
  EXPECT_LT(array->reads, 20);
  // 100 strings of 12 bytes, 99 commas, 2 brackets.
  EXPECT_TRUE(WriteJson(array, 1301).ok);
}

}  // namespace pelk
