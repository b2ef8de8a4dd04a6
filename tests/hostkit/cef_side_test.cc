// The host kit's CEF side through the stand-in's libcef: list values both
// ways, the "EvaluateJavaScript" message, and the prompt dialog of a
// synchronous call answered now, later, never, or with too much.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/cef_process_message.h"
#include "include/cef_values.h"
#include "pelk_hostkit/cef/evaluate_message.h"
#include "pelk_hostkit/cef/message_values.h"
#include "pelk_hostkit/cef/sync_call_dialog.h"
#include "pelk_hostkit/wire_format.h"

namespace {

using pelk_hostkit::MessageValue;
using pelk_hostkit::MessageValues;
using pelk_hostkit::SyncCallDialog;

// The values go out through WriteMessageValues and come back through ReadMessageValues, with the
// type of each list entry checked in between. 2147483648.0 is one above the int32_t maximum, so it
// has to travel as a double, and the empty string has to stay a string and not become null.
TEST(CefMessageValuesTest, EveryKindBothWays) {
  const struct {
    MessageValue value;
    cef_value_type_t type;
  } kCases[] = {
      {std::monostate(), VTYPE_NULL},
      {true, VTYPE_BOOL},
      {false, VTYPE_BOOL},
      {int32_t{0}, VTYPE_INT},
      {std::numeric_limits<int32_t>::min(), VTYPE_INT},
      {std::numeric_limits<int32_t>::max(), VTYPE_INT},
      {2147483648.0, VTYPE_DOUBLE},
      {-0.5, VTYPE_DOUBLE},
      {std::numeric_limits<double>::infinity(), VTYPE_DOUBLE},
      {std::string(), VTYPE_STRING},
      {std::string("caf\xC3\xA9 \xF0\x9F\x98\x80"), VTYPE_STRING},
  };
  MessageValues values;
  for (const auto& c : kCases) values.push_back(c.value);

  CefRefPtr<CefListValue> list = CefListValue::Create();
  // Old entries at 0 and 40 leave the list longer than the 11 cases. The write has to replace the
  // first and drop the tail, or the size check would see 41 entries.
  list->SetString(0, "replaced");
  list->SetString(40, "replaced too");
  ASSERT_TRUE(pelk_hostkit::WriteMessageValues(values, list));
  ASSERT_EQ(list->GetSize(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(list->GetType(i), kCases[i].type) << i;
  // The list stores 0 for the infinity, as base::Value does.
  MessageValues kept = values;
  // The expected copy differs from the input in its non-finite doubles alone. Such an entry stays
  // a double, as the type loop has just checked, and loses only its value.
  for (auto& v : kept) {
    if (auto* d = std::get_if<double>(&v); d && !std::isfinite(*d)) *d = 0.0;
  }
  // Variants are equal only if they hold the same alternative, so an int32_t 0 that came back as
  // 0.0, or a null that came back as an empty string, would fail here.
  EXPECT_EQ(pelk_hostkit::ReadMessageValues(list), kept);

  // A null list makes the writer return false and the reader return no values.
  EXPECT_FALSE(pelk_hostkit::WriteMessageValues(values, nullptr));
  EXPECT_TRUE(pelk_hostkit::ReadMessageValues(nullptr).empty());
}

// Entries the renderer never writes read as null, in their places.
TEST(CefMessageValuesTest, OtherEntriesReadAsNull) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetInt(0, 5);
  list->SetBinary(1, CefBinaryValue::Create("xy", 2));
  list->SetDictionary(2, CefDictionaryValue::Create());
  list->SetList(3, CefListValue::Create());
  // A string after the three null entries shows that they keep their places: if they were skipped,
  // "end" would come back at index 1 and not at 4.
  list->SetString(4, "end");
  const MessageValues expected = {int32_t{5}, std::monostate(),
                                  std::monostate(), std::monostate(),
                                  std::string("end")};
  EXPECT_EQ(pelk_hostkit::ReadMessageValues(list), expected);
}

// The script holds a character of two UTF-8 bytes, so comparing it after ToString also covers its
// conversion into and out of CefString.
TEST(CefEvaluateMessageTest, CarriesTheBlockNameAndTheScript) {
  std::string error;
  CefRefPtr<CefProcessMessage> message = pelk_hostkit::CreateEvaluateMessage(
      "Local\\pelk-cb-0123456789abcdef", "'\xC3\xA9' + 1", &error);
  ASSERT_TRUE(message) << error;
  EXPECT_EQ(message->GetName().ToString(), pelk_wire::kEvaluateMessageName);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  ASSERT_EQ(args->GetSize(), 2u);
  EXPECT_EQ(args->GetString(pelk_wire::kEvaluateControlBlockIndex).ToString(),
            "Local\\pelk-cb-0123456789abcdef");
  EXPECT_EQ(args->GetString(pelk_wire::kEvaluateScriptIndex).ToString(),
            "'\xC3\xA9' + 1");
}

// What CEF's callback got, for the dialog under test.
class RecordingCallback : public CefJSDialogCallback {
 public:
  // Runs on whichever thread completes the dialog, hence the lock. The text is copied out as UTF-8
  // because user_input is a reference that need not outlive the call.
  void Continue(bool success, const CefString& user_input) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({success, user_input.ToString()});
  }
  struct Call {
    bool success;
    std::string text;
  };
  // Returns a copy made under the lock, so a test can index it without holding the mutex.
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;

  IMPLEMENT_REFCOUNTING(RecordingCallback);
};

// ["ab", 7], in the first form.
const char kCall[] = "type=executeInPelkSync;data=FAAAAAIAAAAAAgAAAGFiAgcAAAA=";

TEST(SyncCallDialogTest, TakesCallsOnly) {
  CefRefPtr<RecordingCallback> callback = new RecordingCallback;
  // Type and text both count: an alert is turned down even with the text of a call, and a prompt
  // is turned down when its text is not a call.
  EXPECT_FALSE(SyncCallDialog::FromJSDialog(JSDIALOGTYPE_ALERT, kCall, "",
                                            callback));
  EXPECT_FALSE(SyncCallDialog::FromJSDialog(JSDIALOGTYPE_PROMPT, "Your name?",
                                            "", callback));
  EXPECT_TRUE(callback->calls().empty());  // those are CEF's own to show

  CefRefPtr<SyncCallDialog> call =
      SyncCallDialog::FromJSDialog(JSDIALOGTYPE_PROMPT, kCall, "", callback);
  ASSERT_TRUE(call);
  ASSERT_TRUE(call->prompt().ok()) << call->prompt().error;
  EXPECT_EQ(call->prompt().record.count, 2u);
  // The second form: the record as the default text.
  CefRefPtr<SyncCallDialog> large = SyncCallDialog::FromJSDialog(
      JSDIALOGTYPE_PROMPT, "type=executeInPelkSync;data=@default",
      "FAAAAAIAAAAAAgAAAGFiAgcAAAA=", callback);
  ASSERT_TRUE(large);
  EXPECT_TRUE(large->prompt().ok());
  // Data of "@default" sends the reader to the default text argument, and in_default_text records
  // that the record came from there.
  EXPECT_TRUE(large->prompt().in_default_text);
  // A prompt that is marked as a call but whose record cannot be read still gives a dialog, with
  // the failure in prompt().error. A null pointer would instead mean that the prompt is not a call
  // at all.
  CefRefPtr<SyncCallDialog> broken = SyncCallDialog::FromJSDialog(
      JSDIALOGTYPE_PROMPT, "type=executeInPelkSync;data=CAAAAAAAAAA", "",
      callback);
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->prompt().ok());
  EXPECT_FALSE(broken->prompt().error.empty());
}

// Answered now, from another thread later, or never: one reply each, as
// Chromium takes it; a dialog nobody holds any more is cancelled.
TEST(SyncCallDialogTest, CompletesOnceNowLaterOrWhenReleased) {
  CefRefPtr<RecordingCallback> now = new RecordingCallback;
  {
    // The inner scope destroys the dialog before the calls are counted, so a second reply sent on
    // release would show in the count.
    CefRefPtr<SyncCallDialog> dialog =
        SyncCallDialog::FromJSDialog(JSDIALOGTYPE_PROMPT, kCall, "", now);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->Answer("r\xC3\xA9ponse"));
    EXPECT_TRUE(dialog->completed());
    EXPECT_FALSE(dialog->Answer("again"));
    EXPECT_FALSE(dialog->Cancel());
  }
  ASSERT_EQ(now->calls().size(), 1u);
  EXPECT_TRUE(now->calls()[0].success);
  EXPECT_EQ(now->calls()[0].text, "r\xC3\xA9ponse");

  CefRefPtr<RecordingCallback> later = new RecordingCallback;
  CefRefPtr<SyncCallDialog> held =
      SyncCallDialog::FromJSDialog(JSDIALOGTYPE_PROMPT, kCall, "", later);
  ASSERT_TRUE(held);
  EXPECT_TRUE(later->calls().empty());
  // The lambda holds its own reference to the dialog. Joining before the checks makes sure that
  // the answer has been given, and clearing held afterwards shows that releasing an answered
  // dialog adds no cancellation.
  std::thread answerer([held] { EXPECT_TRUE(held->Answer("later")); });
  answerer.join();
  held = nullptr;
  ASSERT_EQ(later->calls().size(), 1u);
  EXPECT_TRUE(later->calls()[0].success);
  EXPECT_EQ(later->calls()[0].text, "later");

  CefRefPtr<RecordingCallback> never = new RecordingCallback;
  // The returned pointer is dropped at the end of this statement, so the dialog goes unanswered
  // and its release sends the one reply: no success and an empty text.
  SyncCallDialog::FromJSDialog(JSDIALOGTYPE_PROMPT, kCall, "", never);
  ASSERT_EQ(never->calls().size(), 1u);
  EXPECT_FALSE(never->calls()[0].success);
  EXPECT_EQ(never->calls()[0].text, "");
}

// An answer at Chromium's limit would end the browser process: the dialog
// is cancelled instead, with the reason. (64 MiB of text, 128 MiB as
// UTF-16: the one large case here.)
TEST(SyncCallDialogTest, RefusesAnAnswerChromiumCannotCarry) {
  // With a limit of 134217728 bytes this is (134217728 - 4096) / 2 = 67106816 units, the smallest
  // count that is refused; 67106815 still fits. Asserting both sides first stops the test before
  // the large allocation if the bound has moved.
  constexpr size_t kUnits = (pelk_wire::kMessageSizeLimit - 4096) / 2;
  ASSERT_FALSE(pelk_hostkit::FitsPromptAnswer(kUnits));
  ASSERT_TRUE(pelk_hostkit::FitsPromptAnswer(kUnits - 1));
  CefRefPtr<RecordingCallback> callback = new RecordingCallback;
  CefRefPtr<SyncCallDialog> dialog =
      SyncCallDialog::FromJSDialog(JSDIALOGTYPE_PROMPT, kCall, "", callback);
  ASSERT_TRUE(dialog);
  std::string reason;
  // Each 'a' is one byte and also one UTF-16 unit, so the length of the string is the unit count
  // that the reason has to name.
  EXPECT_FALSE(dialog->Answer(std::string(kUnits, 'a'), &reason));
  EXPECT_NE(reason.find(std::to_string(kUnits) + " UTF-16 units"),
            std::string::npos)
      << reason;
  EXPECT_NE(reason.find(std::to_string(pelk_wire::kMessageSizeLimit)),
            std::string::npos);
  // Here false from Answer does not mean that the dialog is still open: the refusal has used up
  // its single reply, and the callback got a cancellation.
  EXPECT_TRUE(dialog->completed());
  ASSERT_EQ(callback->calls().size(), 1u);
  EXPECT_FALSE(callback->calls()[0].success);
}

}  // namespace
