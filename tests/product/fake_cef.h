// Small in-process stand-ins for the CEF objects that the product's units
// talk to, so that their rules can be checked without a renderer.
#ifndef PELK_TESTS_PRODUCT_FAKE_CEF_H_
#define PELK_TESTS_PRODUCT_FAKE_CEF_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

// A script value classified the way CEF classifies V8 values.
class FakeV8Value : public CefV8Value {
 public:
  enum class Kind { kUndefined, kNull, kBool, kInt, kUInt, kDouble, kString,
                    kObject };

  static CefRefPtr<CefV8Value> Undefined() { return new FakeV8Value(Kind::kUndefined); }
  static CefRefPtr<CefV8Value> Null() { return new FakeV8Value(Kind::kNull); }
  static CefRefPtr<CefV8Value> Object() { return new FakeV8Value(Kind::kObject); }
  static CefRefPtr<CefV8Value> Bool(bool value) {
    auto* v = new FakeV8Value(Kind::kBool);
    v->bool_ = value;
    return v;
  }
  // A number, classified as V8 holds it: int32, uint32 or double.
  static CefRefPtr<CefV8Value> Number(double value) {
    Kind kind = Kind::kDouble;
    // Range first: converting NaN or a huge double to an integer is
    // undefined.
    if (value >= -2147483648.0 && value <= 4294967295.0 &&
        value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
      kind = value <= 2147483647.0 ? Kind::kInt : Kind::kUInt;
    }
    auto* v = new FakeV8Value(kind);
    v->number_ = value;
    return v;
  }
  static CefRefPtr<CefV8Value> String(const std::u16string& text) {
    auto* v = new FakeV8Value(Kind::kString);
    v->text_ = text;
    return v;
  }

  bool IsValid() override { return true; }
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt; }
  bool IsUInt() override { return IsInt(); }
  bool IsDouble() override { return IsInt() || kind_ == Kind::kDouble; }
  bool IsDate() override { return false; }
  bool IsString() override { return kind_ == Kind::kString; }
  bool IsObject() override { return kind_ == Kind::kObject; }
  bool IsArray() override { return false; }
  bool IsFunction() override { return false; }
  bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }
  bool GetBoolValue() override { return kind_ == Kind::kBool && bool_; }
  int32_t GetIntValue() override {
    // Through int64: a negative double has no uint32 value.
    return IsInt() ? static_cast<int32_t>(static_cast<uint32_t>(
                         static_cast<int64_t>(number_)))
                   : 0;
  }
  uint32_t GetUIntValue() override {
    return IsInt() ? static_cast<uint32_t>(static_cast<int64_t>(number_)) : 0;
  }
  double GetDoubleValue() override { return IsDouble() ? number_ : 0; }
  CefString GetStringValue() override {
    return kind_ == Kind::kString ? CefString(text_) : CefString();
  }
  bool HasValue(const CefString&) override { return false; }
  bool DeleteValue(const CefString&) override { return false; }
  CefRefPtr<CefV8Value> GetValue(const CefString&) override { return nullptr; }
  bool SetValue(const CefString&, CefRefPtr<CefV8Value>,
                PropertyAttribute) override {
    return false;
  }
  int GetArrayLength() override { return 0; }
  CefString GetFunctionName() override { return CefString(); }
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value>,
                                        const CefV8ValueList&) override {
    return nullptr;
  }

 private:
  explicit FakeV8Value(Kind kind) : kind_(kind) {}

  Kind kind_;
  bool bool_ = false;
  double number_ = 0;
  std::u16string text_;

  IMPLEMENT_REFCOUNTING(FakeV8Value);
};

class FakeV8Exception : public CefV8Exception {
 public:
  explicit FakeV8Exception(const std::string& message) : message_(message) {}
  CefString GetMessage() override { return CefString(message_); }
  CefString GetSourceLine() override { return CefString(); }
  CefString GetScriptResourceName() override { return CefString(); }
  int GetLineNumber() override { return 0; }
  int GetStartPosition() override { return 0; }
  int GetEndPosition() override { return 0; }
  int GetStartColumn() override { return 0; }
  int GetEndColumn() override { return 0; }

 private:
  std::string message_;
  IMPLEMENT_REFCOUNTING(FakeV8Exception);
};


class FakeFrame;

// A browser whose main frame a test chooses (none for a remote one). Counts
// its own destruction so that a test can see it released.
class FakeBrowser : public CefBrowser {
 public:
  explicit FakeBrowser(int* destroyed = nullptr) : destroyed_(destroyed) {}

  CefRefPtr<CefFrame> main_frame;

  bool IsValid() override { return true; }
  int GetIdentifier() override { return 1; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  CefRefPtr<CefFrame> GetMainFrame() override { return main_frame; }
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return nullptr; }
  size_t GetFrameCount() override { return main_frame ? 1 : 0; }
  void GetFrameNames(std::vector<CefString>&) override {}

 private:
  ~FakeBrowser() override {
    if (destroyed_)
      ++*destroyed_;
  }
  int* destroyed_;
  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

// A context that records how it is entered, left and evaluated in.
class FakeV8Context : public CefV8Context {
 public:
  bool enter_result = true;
  int entered = 0;
  int exited = 0;
  std::vector<std::string> codes;
  std::vector<std::string> urls;
  // What Eval hands back.
  bool eval_result = true;
  CefRefPtr<CefV8Value> eval_value;

  bool IsValid() override { return true; }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame() override { return nullptr; }
  CefRefPtr<CefV8Value> GetGlobal() override { return nullptr; }
  bool Enter() override {
    ++entered;
    return enter_result;
  }
  bool Exit() override {
    ++exited;
    return true;
  }
  bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
  bool Eval(const CefString& code, const CefString& script_url, int,
            CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override {
    retval = nullptr;
    exception = nullptr;
    codes.push_back(code.ToString());
    urls.push_back(script_url.ToString());
    if (eval_result)
      retval = eval_value;
    return eval_result;
  }

 private:
  IMPLEMENT_REFCOUNTING(FakeV8Context);
};

// A frame with an optional context; records the messages sent from it.
class FakeFrame : public CefFrame {
 public:
  CefRefPtr<CefV8Context> context;
  std::string url = "https://main.example/";
  std::vector<CefRefPtr<CefProcessMessage>> sent;

  bool IsValid() override { return true; }
  bool IsMain() override { return true; }
  CefString GetName() override { return CefString(); }
  int64_t GetIdentifier() override { return 1; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return CefString(url); }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  CefRefPtr<CefV8Context> GetV8Context() override { return context; }
  void SendProcessMessage(CefProcessId,
                          CefRefPtr<CefProcessMessage> message) override {
    sent.push_back(message);
  }

 private:
  IMPLEMENT_REFCOUNTING(FakeFrame);
};

#endif  // PELK_TESTS_PRODUCT_FAKE_CEF_H_
