/*
 * Checks the JSON text that FulfilledOutcome, RejectedOutcome and CaughtOutcome write, with fake
 * script values in place of a real engine. An outcome has one of three shapes: a value with its
 * type, an exception with its kind, name, message, position and stack, or an error with a code and
 * a message. The tests read each outcome through Text, which expects the writing to have
 * succeeded. Nearly all comparisons are on the whole string, so member order and explicit nulls
 * are part of what is fixed here.
 */
#include "evaluate/await_outcome.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/product/fake_script_values.h"

namespace pelk {

namespace {

using V = CefRefPtr<CefV8Value>;

// Copies by size, not up to a terminator, and returns an owned string, so callers can pass a
// temporary outcome. The expectation does not stop the test.
std::string Text(const std::unique_ptr<JsonText>& text) {
  EXPECT_TRUE(text->ok());
  return std::string(text->data(), text->size());
}

CefRefPtr<FakeContainer> ErrorObject(const char* name, const char* message,
                                     V stack) {
  CefRefPtr<FakeContainer> error = FakeContainer::Object();
  error->Set("name", FakeV8Value::String(CefString(name).ToString16()))
      ->Set("message", FakeV8Value::String(CefString(message).ToString16()));
  // A null stack leaves the property off the object altogether, which is not the same as a
  // property that holds a null value; the table of rejections has a case for each.
  if (stack)
    error->Set("stack", stack);
  return error;
}

}  // namespace

TEST(AwaitOutcomeTest, FulfilledValueWithItsType) {
  CefRefPtr<FakeContainer> object = FakeContainer::Object();
  object->Set("a", FakeV8Value::Number(1));
  // Undefined, functions and other values have no JSON form of their own: their value is null and
  // only the type tells them apart.
  const struct {
    V value;
    const char* json;
  } cases[] = {
      {FakeV8Value::Undefined(), "{\"value\":null,\"type\":\"undefined\"}"},
      {FakeContainer::Function(), "{\"value\":null,\"type\":\"function\"}"},
      {new FakeOther(), "{\"value\":null,\"type\":\"other\"}"},
      {FakeV8Value::Number(0.25), "{\"value\":0.25,\"type\":\"number\"}"},
      {object, "{\"value\":{\"a\":1},\"type\":\"object\"}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(FulfilledOutcome(c.value)), c.json);
}

// A value that cannot be written becomes the error it met, never a cut
// text.
TEST(AwaitOutcomeTest, FailuresBecomeErrors) {
  CefRefPtr<FakeContainer> self = FakeContainer::Object();
  self->Set("me", self);
  CefRefPtr<FakeContainer> getter = FakeContainer::Object();
  // A null value with a text acts as a getter that throws; the text must come back as the message
  // of the "read_failed" error.
  getter->Set("x", nullptr, "Uncaught Error: nope");
  EXPECT_EQ(Text(FulfilledOutcome(self)),
            "{\"error\":{\"code\":\"cycle\",\"message\":\"the value "
            "contains itself\"}}");
  // The search covers the whole text, which works because the reason 1 brings in no words of its
  // own.
  EXPECT_EQ(Text(RejectedOutcome(FakeV8Value::Number(1))).find("error"),
            std::string::npos);
  EXPECT_EQ(Text(FulfilledOutcome(getter)),
            "{\"error\":{\"code\":\"read_failed\",\"message\":\"Uncaught "
            "Error: nope\"}}");
  // The object holds a reference to itself through "me", so its count could not reach zero without
  // dropping that property.
  self->Clear();
}

TEST(AwaitOutcomeTest, RejectionsTellNameMessagePositionStackOrValue) {
  const struct {
    const char* what;
    V reason;
    const char* json;
  } cases[] = {
      {"an Error with a V8 stack",
       ErrorObject("TypeError", "bad",
                   FakeV8Value::String(
                       u"TypeError: bad\n    at f (https://a.example/x.js:4:11)")),
       "{\"exception\":{\"kind\":\"rejected\",\"name\":\"TypeError\","
       "\"message\":\"bad\",\"line\":4,\"column\":11,\"stack\":\"TypeError: "
       "bad\\n    at f (https://a.example/x.js:4:11)\"}}"},
      {"an object without a stack",
       ErrorObject("E", "m", nullptr),
       "{\"exception\":{\"kind\":\"rejected\",\"name\":\"E\",\"message\":"
       "\"m\",\"line\":null,\"column\":null,\"stack\":null}}"},
      {"an object whose properties are no strings",
       FakeContainer::Object()->Set("name", FakeV8Value::Number(3))->Set(
           "stack", FakeV8Value::Null()),
       "{\"exception\":{\"kind\":\"rejected\",\"name\":\"\",\"message\":"
       "\"\",\"line\":null,\"column\":null,\"stack\":null}}"},
      {"a number",
       FakeV8Value::Number(42),
       "{\"exception\":{\"kind\":\"rejected\",\"name\":\"\",\"message\":"
       "\"\",\"line\":null,\"column\":null,\"stack\":null,\"value\":42}}"},
      {"undefined",
       FakeV8Value::Undefined(),
       "{\"exception\":{\"kind\":\"rejected\",\"name\":\"\",\"message\":"
       "\"\",\"line\":null,\"column\":null,\"stack\":null,\"value\":null}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(RejectedOutcome(c.reason)), c.json);
  }
}

// A getter that throws on name or message does not end the outcome.
TEST(AwaitOutcomeTest, RejectionWithThrowingGetters) {
  CefRefPtr<FakeContainer> reason = FakeContainer::Object();
  reason->Set("name", nullptr)->Set("message", FakeV8Value::String(u"kept"));
  EXPECT_EQ(Text(RejectedOutcome(reason)),
            "{\"exception\":{\"kind\":\"rejected\",\"name\":\"\",\"message\":"
            "\"kept\",\"line\":null,\"column\":null,\"stack\":null}}");
}

TEST(AwaitOutcomeTest, CaughtExceptionsSplitTheirMessage) {
  const struct {
    CefRefPtr<CefV8Exception> exception;
    bool rejected;
    const char* json;
  } cases[] = {
      // V8's columns count from 0, the host's from 1.
      {new FakePositionedException("Uncaught TypeError: x is not a function",
                                   2, 4),
       false,
       "{\"exception\":{\"kind\":\"thrown\",\"name\":\"TypeError\","
       "\"message\":\"x is not a function\",\"line\":2,\"column\":5,"
       "\"stack\":null}}"},
      {new FakePositionedException("Uncaught 42", 1, 0), true,
       "{\"exception\":{\"kind\":\"rejected\",\"name\":\"\",\"message\":"
       "\"42\",\"line\":1,\"column\":1,\"stack\":null}}"},
      {new FakePositionedException("", 0, -1), false,
       "{\"exception\":{\"kind\":\"thrown\",\"name\":\"\",\"message\":\"\","
       "\"line\":null,\"column\":null,\"stack\":null}}"},
      {nullptr, false,
       "{\"exception\":{\"kind\":\"thrown\",\"name\":\"\",\"message\":\"\","
       "\"line\":null,\"column\":null,\"stack\":null}}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(CaughtOutcome(c.exception, c.rejected)), c.json);
}

}  // namespace pelk
