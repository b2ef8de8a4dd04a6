/*
 * Drives ScriptHandler::Execute with fakes and checks what reaches the page's main frame. The name
 * passed to Execute picks the path: executeInPelk sends a process message through the frame,
 * executeInPelkSync enters the frame's context, evaluates a prompt there and hands its value back.
 * Each test builds a Scene, calls through Call, then reads what the fake frame and context
 * recorded. One test leaves Execute aside and follows the handler's reference count down to its
 * end.
 */
#include "bridge/script_handler.h"

#include <gtest/gtest.h>

#include "include/cef_values.h"
#include "tests/product/fake_cef.h"

namespace pelk {

namespace {

// A browser whose main frame has |context| (or no frame at all).
struct Scene {
  // The frame gets its context even when the browser is not given the frame, so a test can still
  // see that the context was never entered.
  explicit Scene(bool with_main_frame = true) {
    browser = new FakeBrowser(&browsers_destroyed);
    context = new FakeV8Context();
    frame = new FakeFrame();
    frame->context = context;
    if (with_main_frame)
      browser->main_frame = frame;
    handler = new ScriptHandler(browser);
  }
  // Declared before the browser because members are destroyed in reverse order: the fake browser
  // keeps a pointer to this counter and writes to it when it dies.
  int browsers_destroyed = 0;
  CefRefPtr<FakeBrowser> browser;
  CefRefPtr<FakeV8Context> context;
  CefRefPtr<FakeFrame> frame;
  CefRefPtr<ScriptHandler> handler;
};

// Runs Execute without a receiver object and checks for each call that no exception text was set,
// so that failures show in the return value and |retval| alone.
bool Call(Scene& scene, const char* name, const CefV8ValueList& arguments,
          CefRefPtr<CefV8Value>& retval) {
  CefString exception;
  const bool handled =
      scene.handler->Execute(CefString(name), nullptr, arguments, retval,
                             exception);
  EXPECT_TRUE(exception.empty());
  return handled;
}

TEST(ScriptHandlerTest, OtherNamesAreNotHandled) {
  Scene scene;
  // Names must match exactly: the empty name, another letter case and an added suffix are all
  // refused.
  for (const char* name : {"", "executeinpelk", "executeInPelkSync2", "x"}) {
    CefRefPtr<CefV8Value> retval;
    EXPECT_FALSE(Call(scene, name, {FakeV8Value::Number(1)}, retval)) << name;
    EXPECT_EQ(retval, nullptr);
  }
  EXPECT_TRUE(scene.frame->sent.empty());
  EXPECT_EQ(scene.context->entered, 0);
}

TEST(ScriptHandlerTest, DiesAndReleasesItsBrowserAtCountZero) {
  int destroyed = 0;
  CefRefPtr<FakeBrowser> browser(new FakeBrowser(&destroyed));
  // A raw pointer, since a CefRefPtr would add a reference of its own and the count of zero at the
  // start could not be seen.
  ScriptHandler* handler = new ScriptHandler(browser);
  // From here on the handler's reference is what keeps the browser alive, so |destroyed| tells
  // when the handler itself goes.
  browser = nullptr;
  EXPECT_EQ(destroyed, 0);
  EXPECT_FALSE(handler->HasAtLeastOneRef());
  handler->AddRef();
  handler->AddRef();
  EXPECT_FALSE(handler->HasOneRef());
  EXPECT_FALSE(handler->Release());
  EXPECT_TRUE(handler->HasOneRef());
  EXPECT_EQ(destroyed, 0);
  // Release returns true when the count reaches zero; the handler is gone after this and must not
  // be touched.
  EXPECT_TRUE(handler->Release());
  EXPECT_EQ(destroyed, 1);
}

TEST(ScriptHandlerTest, AsyncCallSendsOneEntryPerArgument) {
  Scene scene;
  CefRefPtr<CefV8Value> retval;
  EXPECT_TRUE(Call(scene, "executeInPelk",
                   {FakeV8Value::Bool(true), FakeV8Value::Number(7),
                    FakeV8Value::Null(), FakeV8Value::Number(3000000000.0),
                    FakeV8Value::String(u"s")},
                   retval));
  EXPECT_EQ(retval, nullptr);
  ASSERT_EQ(scene.frame->sent.size(), 1u);
  CefRefPtr<CefProcessMessage> message = scene.frame->sent[0];
  EXPECT_EQ(message->GetName().ToString(), "executeInPelk");
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  ASSERT_EQ(list->GetSize(), 5u);
  EXPECT_EQ(list->GetType(0), VTYPE_BOOL);
  EXPECT_EQ(list->GetType(1), VTYPE_INT);
  EXPECT_EQ(list->GetInt(1), 7);
  EXPECT_EQ(list->GetType(2), VTYPE_NULL);
  // 3000000000 is above the largest 32-bit signed integer, 2147483647, so it travels as a double,
  // while 7 went as an int.
  EXPECT_EQ(list->GetType(3), VTYPE_DOUBLE);
  EXPECT_EQ(list->GetDouble(3), 3000000000.0);
  EXPECT_EQ(list->GetString(4).ToString(), "s");
}

TEST(ScriptHandlerTest, AsyncCallWithoutMainFrameIsDropped) {
  Scene scene(/*with_main_frame=*/false);
  CefRefPtr<CefV8Value> retval;
  // The call counts as handled although nothing could be sent: the caller gets no sign of the
  // loss.
  EXPECT_TRUE(Call(scene, "executeInPelk", {FakeV8Value::Number(1)}, retval));
  EXPECT_TRUE(scene.frame->sent.empty());
}

TEST(ScriptHandlerTest, SyncCallPromptsInTheMainFrame) {
  Scene scene;
  scene.context->eval_value = FakeV8Value::String(u"answer");
  CefRefPtr<CefV8Value> retval;
  EXPECT_TRUE(Call(scene, "executeInPelkSync",
                   {FakeV8Value::String(u"ab"), FakeV8Value::Number(7)},
                   retval));
  // Compares pointers: the very value the evaluation produced is returned, not a copy or its text.
  EXPECT_EQ(retval, scene.context->eval_value);
  ASSERT_EQ(scene.context->codes.size(), 1u);
  EXPECT_EQ(scene.context->codes[0],
            "prompt('type=executeInPelkSync;data=FAAAAAIAAAAAAgAAAGFiAgcAAAA=')");
  EXPECT_EQ(scene.context->urls[0], "https://main.example/");
  // Each Enter needs its Exit, or the context would stay current after the call.
  EXPECT_EQ(scene.context->entered, 1);
  EXPECT_EQ(scene.context->exited, 1);
}

TEST(ScriptHandlerTest, SyncCallFailures) {
  // A failed prompt is still handled (undefined) and the context left.
  {
    Scene scene;
    // Evaluation fails after Enter has succeeded, so Exit is still due and the call returns true
    // with |retval| unset.
    scene.context->eval_result = false;
    CefRefPtr<CefV8Value> retval;
    EXPECT_TRUE(Call(scene, "executeInPelkSync", {}, retval));
    EXPECT_EQ(retval, nullptr);
    EXPECT_EQ(scene.context->exited, 1);
  }
  // Enter fails: nothing evaluated, Exit not called.
  {
    Scene scene;
    // Unlike a failed evaluation, a context that cannot be entered makes Execute return false.
    scene.context->enter_result = false;
    CefRefPtr<CefV8Value> retval;
    EXPECT_FALSE(Call(scene, "executeInPelkSync", {}, retval));
    EXPECT_TRUE(scene.context->codes.empty());
    EXPECT_EQ(scene.context->exited, 0);
  }
  // Main frame without a context, or no local main frame at all.
  {
    Scene scene;
    scene.frame->context = nullptr;
    CefRefPtr<CefV8Value> retval;
    EXPECT_FALSE(Call(scene, "executeInPelkSync", {}, retval));
    EXPECT_EQ(scene.context->entered, 0);
  }
  {
    Scene scene(/*with_main_frame=*/false);
    CefRefPtr<CefV8Value> retval;
    EXPECT_FALSE(Call(scene, "executeInPelkSync", {}, retval));
    EXPECT_EQ(scene.context->entered, 0);
  }
}

}  // namespace

}  // namespace pelk
