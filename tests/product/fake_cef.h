// Small in-process stand-ins for the CEF objects that the product's units
// talk to, so that their rules can be checked without a renderer. What they
// leave out answers as an absent feature does (the stand-in's own rules).
#ifndef PELK_TESTS_PRODUCT_FAKE_CEF_H_
#define PELK_TESTS_PRODUCT_FAKE_CEF_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cefsim/runtime/absent/absent_features.h"
#include "cefsim/runtime/script_value.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

// A script value held by CEF's own value rules (the stand-in's, shared by
// its engines), made without any engine.
class FakeV8Value : public cefsim::ScriptValue {
 public:
  static CefRefPtr<CefV8Value> Undefined() { return new FakeV8Value(Kind::kUndefined); }
  static CefRefPtr<CefV8Value> Null() { return new FakeV8Value(Kind::kNull); }
  static CefRefPtr<CefV8Value> Object() { return new FakeV8Value(Kind::kObject); }
  static CefRefPtr<CefV8Value> Bool(bool value) {
    auto* v = new FakeV8Value(Kind::kBool);
    v->SetBool(value);
    return v;
  }
  // A number, classified as V8 holds it: int32, uint32 or double.
  static CefRefPtr<CefV8Value> Number(double value) {
    auto* v = new FakeV8Value(NumberKind(value));
    v->SetNumber(value);
    return v;
  }
  static CefRefPtr<CefV8Value> String(const std::u16string& text) {
    auto* v = new FakeV8Value(Kind::kString);
    v->SetString(text);
    return v;
  }

  bool IsValid() override { return true; }
  bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }

 private:
  explicit FakeV8Value(Kind kind) : ScriptValue(kind) {}

  IMPLEMENT_REFCOUNTING(FakeV8Value);
};

class FakeV8Exception : public cefsim::AbsentV8Exception {
 public:
  explicit FakeV8Exception(const std::string& message) : message_(message) {}
  CefString GetMessage() override { return CefString(message_); }

 private:
  std::string message_;
  IMPLEMENT_REFCOUNTING(FakeV8Exception);
};


class FakeFrame;

// A browser whose main frame a test chooses (none for a remote one). Counts
// its own destruction so that a test can see it released.
class FakeBrowser : public cefsim::AbsentBrowser {
 public:
  explicit FakeBrowser(int* destroyed = nullptr) : destroyed_(destroyed) {}

  CefRefPtr<CefFrame> main_frame;

  bool IsValid() override { return true; }
  int GetIdentifier() override { return 1; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  CefRefPtr<CefFrame> GetMainFrame() override { return main_frame; }
  size_t GetFrameCount() override { return main_frame ? 1 : 0; }

 private:
  ~FakeBrowser() override {
    if (destroyed_)
      ++*destroyed_;
  }
  int* destroyed_;
  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

// A context that records how it is entered, left and evaluated in.
class FakeV8Context : public cefsim::AbsentV8Context {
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
class FakeFrame : public cefsim::AbsentFrame {
 public:
  CefRefPtr<CefV8Context> context;
  std::string url = "https://main.example/";
  std::vector<CefRefPtr<CefProcessMessage>> sent;
  bool valid = true;

  bool IsValid() override { return valid; }
  bool IsMain() override { return true; }
  int64_t GetIdentifier() override { return 1; }
  CefString GetURL() override { return CefString(url); }
  CefRefPtr<CefV8Context> GetV8Context() override { return context; }
  void SendProcessMessage(CefProcessId,
                          CefRefPtr<CefProcessMessage> message) override {
    sent.push_back(message);
  }

 private:
  IMPLEMENT_REFCOUNTING(FakeFrame);
};

#endif  // PELK_TESTS_PRODUCT_FAKE_CEF_H_
