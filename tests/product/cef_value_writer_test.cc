// An async call's arguments as CEF values: the kinds, and the failures that
// keep a call from being sent (a cycle, too deep, too large, a getter that
// throws), on small fixtures of script arrays and objects.
#include "bridge/cef_value_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <pelk_hostkit/message_size.h>
#include <pelk_hostkit/wire_format.h>
#include "include/cef_values.h"
#include "tests/product/fake_cef.h"

namespace pelk {

namespace {

using Failure = CefValueWriter::Failure;

// An array, a plain object, or a function, whose entries a test sets; a
// member may have a getter that throws. Counts its reads.
class FakeObject : public cefsim::AbsentV8Value {
 public:
  enum class Shape { kArray, kObject, kFunction };
  static CefRefPtr<FakeObject> Array() { return new FakeObject(Shape::kArray); }
  static CefRefPtr<FakeObject> Plain() { return new FakeObject(Shape::kObject); }
  static CefRefPtr<FakeObject> Function() {
    return new FakeObject(Shape::kFunction);
  }

  // Appends an array entry or an object member (a null value: a hole).
  FakeObject* Add(CefRefPtr<CefV8Value> value, const std::string& key = "") {
    members.push_back({key, value, false});
    return this;
  }
  FakeObject* AddThrowing(const std::string& key) {
    members.push_back({key, nullptr, true});
    return this;
  }

  struct Member {
    std::string key;
    CefRefPtr<CefV8Value> value;
    bool throws;
  };
  std::vector<Member> members;
  int reads = 0;

  bool IsValid() override { return true; }
  bool IsObject() override { return true; }
  bool IsArray() override { return shape_ == Shape::kArray; }
  bool IsFunction() override { return shape_ == Shape::kFunction; }
  bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }
  int GetArrayLength() override {
    return IsArray() ? static_cast<int>(members.size()) : 0;
  }
  bool GetKeys(std::vector<CefString>& keys) override {
    for (const Member& m : members)
      keys.push_back(CefString(m.key));
    return true;
  }
  CefRefPtr<CefV8Value> GetValue(int index) override {
    return Read(members.at(static_cast<size_t>(index)));
  }
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override {
    for (const Member& m : members) {
      if (m.key == key.ToString())
        return Read(m);
    }
    return FakeV8Value::Undefined();
  }
  bool HasException() override { return exception_ != nullptr; }
  CefRefPtr<CefV8Exception> GetException() override { return exception_; }
  bool ClearException() override {
    exception_ = nullptr;
    return true;
  }

 private:
  explicit FakeObject(Shape shape) : shape_(shape) {}
  CefRefPtr<CefV8Value> Read(const Member& m) {
    ++reads;
    if (m.throws) {
      exception_ = new FakeV8Exception("Uncaught Error: getter of " + m.key);
      return nullptr;
    }
    // A hole reads as undefined.
    return m.value ? m.value : FakeV8Value::Undefined();
  }

  Shape shape_;
  CefRefPtr<CefV8Exception> exception_;
  IMPLEMENT_REFCOUNTING(FakeObject);
};

// Writes |value| as entry 0 of a one-entry list, counted into a message
// whose name takes |name_bytes|.
struct Written {
  explicit Written(CefRefPtr<CefV8Value> value, uint64_t name_bytes = 18)
      : size(name_bytes), list(CefListValue::Create()) {
    list->SetSize(1);
    CefValueWriter writer(&size);
    ok = writer.Write(*list, 0, value);
    failure = writer.failure();
    read_error = writer.read_error().ToString();
  }
  pelk_hostkit::ProcessMessageSize size;
  CefRefPtr<CefListValue> list;
  bool ok = false;
  Failure failure = Failure::kNone;
  std::string read_error;
};

TEST(CefValueWriterTest, EachKindBecomesItsEntry) {
  const double kNaN = std::nan("");
  const struct {
    const char* what;
    CefRefPtr<CefV8Value> value;
    CefValueType type;
    double number;  // int or double entries
    std::string text;
  } cases[] = {
      {"none", nullptr, VTYPE_NULL, 0, ""},
      {"undefined", FakeV8Value::Undefined(), VTYPE_NULL, 0, ""},
      {"null", FakeV8Value::Null(), VTYPE_NULL, 0, ""},
      {"true", FakeV8Value::Bool(true), VTYPE_BOOL, 1, ""},
      {"an int", FakeV8Value::Number(-7), VTYPE_INT, -7, ""},
      {"-0 stays a double", FakeV8Value::Number(-0.0), VTYPE_DOUBLE, -0.0, ""},
      {"2^31 is no int", FakeV8Value::Number(2147483648.0), VTYPE_DOUBLE,
       2147483648.0, ""},
      {"3000000000 does not wrap", FakeV8Value::Number(3e9), VTYPE_DOUBLE, 3e9,
       ""},
      {"a fraction", FakeV8Value::Number(2.5), VTYPE_DOUBLE, 2.5, ""},
      // As JSON has them, not as the 0 that base::Value would make of them.
      {"NaN", FakeV8Value::Number(kNaN), VTYPE_NULL, 0, ""},
      {"-Infinity", FakeV8Value::Number(-INFINITY), VTYPE_NULL, 0, ""},
      {"a string", FakeV8Value::String(u"h\u00e9llo"), VTYPE_STRING, 0,
       "h\xc3\xa9llo"},
      {"a function", FakeObject::Function(), VTYPE_NULL, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Written w(c.value);
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.list->GetType(0), c.type);
    if (c.type == VTYPE_BOOL) {
      EXPECT_EQ(w.list->GetBool(0), c.number != 0);
    }
    if (c.type == VTYPE_INT) {
      EXPECT_EQ(w.list->GetInt(0), static_cast<int>(c.number));
    }
    if (c.type == VTYPE_DOUBLE) {
      const double d = w.list->GetDouble(0);
      EXPECT_EQ(d, c.number);
      EXPECT_EQ(std::signbit(d), std::signbit(c.number));
    }
    if (c.type == VTYPE_STRING) {
      EXPECT_EQ(w.list->GetString(0).ToString(), c.text);
    }
  }
}

// Containers nested |depth| deep below the argument, alternating arrays and
// objects, ending in the innermost's one entry (null, or |last|).
CefRefPtr<FakeObject> Nest(size_t depth, CefRefPtr<CefV8Value> last = nullptr) {
  CefRefPtr<FakeObject> top = FakeObject::Array();
  CefRefPtr<FakeObject> at = top;
  for (size_t d = 1; d <= depth; ++d) {
    CefRefPtr<FakeObject> inner =
        d % 2 ? FakeObject::Plain() : FakeObject::Array();
    at->Add(inner, "k");
    at = inner;
  }
  at->Add(last ? last : FakeV8Value::Null(), "k");
  return top;
}

TEST(CefValueWriterTest, FailuresThatKeepACallFromBeingSent) {
  CefRefPtr<FakeObject> self = FakeObject::Array();
  self->Add(FakeV8Value::Number(1))->Add(self);

  CefRefPtr<FakeObject> outer = FakeObject::Plain();
  CefRefPtr<FakeObject> middle = FakeObject::Array();
  middle->Add(outer);
  outer->Add(FakeV8Value::Bool(true), "a")->Add(middle, "b");

  // The same object reached twice, side by side, is no cycle.
  CefRefPtr<FakeObject> shared = FakeObject::Plain();
  shared->Add(FakeV8Value::Number(1), "x");
  CefRefPtr<FakeObject> twice = FakeObject::Array();
  twice->Add(shared)->Add(shared);

  CefRefPtr<FakeObject> throws = FakeObject::Plain();
  throws->Add(FakeV8Value::Number(1), "ok")->AddThrowing("bad");

  CefRefPtr<FakeObject> throws_deep = FakeObject::Array();
  throws_deep->Add(throws);

  const struct {
    const char* what;
    CefRefPtr<CefV8Value> value;
    Failure failure;
  } cases[] = {
      {"an array that holds itself", self, Failure::kCycle},
      {"a cycle through an array and an object", outer, Failure::kCycle},
      {"one object twice", twice, Failure::kNone},
      {"nested as deep as allowed", Nest(pelk_wire::kMaxAsyncValueDepth),
       Failure::kNone},
      {"one deeper", Nest(pelk_wire::kMaxAsyncValueDepth + 1), Failure::kTooDeep},
      {"a getter that throws", throws, Failure::kReadFailed},
      {"a getter that throws, nested", throws_deep, Failure::kReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Written w(c.value);
    EXPECT_EQ(w.ok, c.failure == Failure::kNone);
    EXPECT_EQ(w.failure, c.failure);
    if (c.failure == Failure::kReadFailed) {
      EXPECT_EQ(w.read_error, "getter of bad");
    }
  }
  // Each getter ran once, and none after the one that threw.
  EXPECT_EQ(throws->reads, 4);
  // The fixtures' own cycles, broken so that they are released.
  self->members.clear();
  middle->members.clear();
}

// Members without a form are left out, and so is the empty key, which
// CEF's dictionaries refuse (its getter is not even run).
TEST(CefValueWriterTest, MembersLeftOutOfADictionary) {
  CefRefPtr<FakeObject> object = FakeObject::Plain();
  object->Add(FakeV8Value::Undefined(), "u")
      ->Add(FakeObject::Function(), "f")
      ->AddThrowing("")
      ->Add(FakeV8Value::Null(), "n");
  Written w(object);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(object->reads, 3);
  // An object's entry, and only the null member's key and value.
  EXPECT_EQ(w.size.bytes(),
            pelk_hostkit::ProcessMessageSize(18).bytes() +
                pelk_hostkit::kListEntryBytes +
                pelk_hostkit::kContainerBytes + 32 + 8 + 32);
}

// A message whose other parts already take nearly all of the limit: the
// argument decides whether it fits, counted as message_size.h counts.
TEST(CefValueWriterTest, TooLargeAtTheLimitWhateverTheKind) {
  const uint64_t kRoom = 200;  // bytes left for the argument
  const uint64_t name = pelk_hostkit::kMessageSizeLimit -
                        pelk_hostkit::kMessageHeaderMargin - kRoom;
  CefRefPtr<FakeObject> wide = FakeObject::Array();
  for (int i = 0; i < 5; ++i)
    wide->Add(FakeV8Value::Null());
  CefRefPtr<FakeObject> keyed = FakeObject::Plain();
  keyed->Add(FakeV8Value::Null(), std::string(100, 'k'));
  const struct {
    const char* what;
    CefRefPtr<CefV8Value> value;
    bool fits;
  } cases[] = {
      {"a null", FakeV8Value::Null(), true},
      {"a string that fits", FakeV8Value::String(std::u16string(160, u'a')),
       true},
      {"a string one byte over", FakeV8Value::String(std::u16string(161, u'a')),
       false},
      {"a string over in UTF-8 only",
       FakeV8Value::String(std::u16string(60, u'\u4e00')), false},
      {"an array of one", Nest(0), true},
      {"an array of five", wide, false},
      {"an object with a long key", keyed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Written w(c.value, name);
    EXPECT_EQ(w.ok, c.fits);
    EXPECT_EQ(w.failure, c.fits ? Failure::kNone : Failure::kTooLarge);
    EXPECT_EQ(w.size.fits(), c.fits);
  }
}

}  // namespace

}  // namespace pelk
