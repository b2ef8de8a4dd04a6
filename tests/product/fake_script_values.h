// Arrays, objects and Dates for the units that read whole script values:
// keys in the order a test gives, entries that are holes, getters that
// throw (CEF's way: no value, the exception kept on the object).
#ifndef PELK_TESTS_PRODUCT_FAKE_SCRIPT_VALUES_H_
#define PELK_TESTS_PRODUCT_FAKE_SCRIPT_VALUES_H_

#include <string>
#include <utility>
#include <vector>

#include "tests/product/fake_cef.h"

class FakeContainer : public cefsim::ScriptValue {
 public:
  static CefRefPtr<FakeContainer> Object() { return new FakeContainer(false, false); }
  static CefRefPtr<FakeContainer> Array() { return new FakeContainer(true, false); }
  static CefRefPtr<FakeContainer> Function() { return new FakeContainer(false, true); }

  // A property, in key order; a null value is a getter that throws |thrown|.
  FakeContainer* Set(const std::string& key, CefRefPtr<CefV8Value> value,
                     const std::string& thrown = "Uncaught Error: getter") {
    properties_.push_back({CefString(key), value, thrown});
    return this;
  }
  // An array entry; null is a hole (reads as undefined).
  FakeContainer* Push(CefRefPtr<CefV8Value> value) {
    entries_.push_back(value);
    return this;
  }
  // Drops every property and entry (a test's own cycles).
  void Clear() {
    properties_.clear();
    entries_.clear();
  }
  // Entry |index| throws when read.
  void ThrowAt(size_t index) { throw_at_ = index; }

  int reads = 0;

  bool IsValid() override { return true; }
  bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }
  bool HasException() override { return exception_ != nullptr; }
  CefRefPtr<CefV8Exception> GetException() override { return exception_; }
  bool ClearException() override {
    exception_ = nullptr;
    return true;
  }
  bool GetKeys(std::vector<CefString>& keys) override {
    keys.clear();
    for (const Property& p : properties_)
      keys.push_back(p.key);
    return true;
  }
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override {
    ++reads;
    for (const Property& p : properties_) {
      if (p.key != key)
        continue;
      if (!p.value)
        exception_ = new FakeV8Exception(p.thrown);
      return p.value;
    }
    return FakeV8Value::Undefined();
  }
  CefRefPtr<CefV8Value> GetValue(int index) override {
    ++reads;
    if (static_cast<size_t>(index) == throw_at_) {
      exception_ = new FakeV8Exception("Uncaught Error: entry");
      return nullptr;
    }
    if (index < 0 || static_cast<size_t>(index) >= entries_.size() ||
        !entries_[index])
      return FakeV8Value::Undefined();
    return entries_[index];
  }
  int GetArrayLength() override { return static_cast<int>(entries_.size()); }

 private:
  struct Property {
    CefString key;
    CefRefPtr<CefV8Value> value;
    std::string thrown;
  };
  FakeContainer(bool array, bool function) : ScriptValue(Kind::kObject) {
    SetShape(array, function);
  }

  std::vector<Property> properties_;
  std::vector<CefRefPtr<CefV8Value>> entries_;
  size_t throw_at_ = SIZE_MAX;
  CefRefPtr<CefV8Exception> exception_;
  IMPLEMENT_REFCOUNTING(FakeContainer);
};

// A Date at |microseconds| from 1601 (CefBaseTime's count).
class FakeDate : public cefsim::ScriptValue {
 public:
  explicit FakeDate(int64_t microseconds)
      : ScriptValue(Kind::kDate), microseconds_(microseconds) {}
  static CefRefPtr<CefV8Value> FromUnixMilliseconds(int64_t ms) {
    return new FakeDate(ms * 1000 + 11644473600000000);
  }
  bool IsValid() override { return true; }
  CefBaseTime GetDateValue() override {
    CefBaseTime time;
    time.val = microseconds_;
    return time;
  }

 private:
  int64_t microseconds_;
  IMPLEMENT_REFCOUNTING(FakeDate);
};

// A symbol or BigInt: no Is... query answers true.
class FakeOther : public cefsim::ScriptValue {
 public:
  FakeOther() : ScriptValue(Kind::kOther) {}
  bool IsValid() override { return true; }

 private:
  IMPLEMENT_REFCOUNTING(FakeOther);
};

// An exception with a position, as Eval and function calls give them.
class FakePositionedException : public cefsim::AbsentV8Exception {
 public:
  FakePositionedException(const std::string& message, int line, int column)
      : message_(message), line_(line), column_(column) {}
  CefString GetMessage() override { return CefString(message_); }
  int GetLineNumber() override { return line_; }
  int GetStartColumn() override { return column_; }

 private:
  std::string message_;
  int line_;
  int column_;
  IMPLEMENT_REFCOUNTING(FakePositionedException);
};

#endif  // PELK_TESTS_PRODUCT_FAKE_SCRIPT_VALUES_H_
