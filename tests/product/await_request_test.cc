/*
 * Drives HandleAwaitRequest with fake frames and contexts to check which messages it takes and
 * what it sends back. A message with another name or without exactly two entries returns false and
 * gets no answer. One that is taken returns true and, in these cases, is answered once before the
 * call returns, with the outcome's JSON text as the second entry.
 */
#include "evaluate/await_request.h"

#include <gtest/gtest.h>

#include <pelk_hostkit/wire_format.h>

#include <string>

#include "tests/product/fake_cef.h"

namespace pelk {

namespace {

// Only the first two entries are filled, so the three-entry message differs from a good one just
// by its count.
CefRefPtr<CefProcessMessage> Message(const std::string& name, size_t entries) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetSize(entries);
  if (entries > 0)
    list->SetString(0, "id-1");
  if (entries > 1)
    list->SetString(1, "1 + 1");
  return message;
}

}  // namespace

// Only a well-formed request is taken; one to a frame without a context
// that can be entered is answered with "no_context", from that frame,
// without running anything.
TEST(AwaitRequestTest, RequestsWithoutAContextAnswerNoContext) {
  // Shared by all the cases, so a request left behind by one would show in the count checked after
  // it.
  PendingAwaits pending;
  const struct {
    const char* what;
    std::string name;
    size_t entries;
    bool has_context;
    bool enters;
    bool handled;
  } cases[] = {
      {"another message", pelk_wire::kEvaluateMessageName, 2, false, true,
       false},
      {"one entry", pelk_wire::kAwaitMessageName, 1, false, true, false},
      {"three entries", pelk_wire::kAwaitMessageName, 3, false, true, false},
      {"no context", pelk_wire::kAwaitMessageName, 2, false, true, true},
      {"a context that cannot be entered", pelk_wire::kAwaitMessageName, 2,
       true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CefRefPtr<FakeFrame> frame = new FakeFrame();
    CefRefPtr<FakeV8Context> context = new FakeV8Context();
    context->enter_result = c.enters;
    if (c.has_context)
      frame->context = context;
    EXPECT_EQ(HandleAwaitRequest(frame, Message(c.name, c.entries), pending),
              c.handled);
    EXPECT_TRUE(context->codes.empty());
    EXPECT_EQ(pending.await_count(), 0u);
    // Ends the test on a wrong count, because the first sent message is read below.
    ASSERT_EQ(frame->sent.size(), c.handled ? 1u : 0u);
    if (!c.handled)
      continue;
    CefRefPtr<CefListValue> list = frame->sent[0]->GetArgumentList();
    EXPECT_EQ(frame->sent[0]->GetName().ToString(),
              pelk_wire::kAwaitResultMessageName);
    EXPECT_EQ(list->GetString(0).ToString(), "id-1");
    EXPECT_EQ(list->GetString(1).ToString(),
              "{\"error\":{\"code\":\"no_context\",\"message\":\"the frame "
              "has no script context\"}}");
  }
}

// A script that throws is answered at once, and the context is left.
TEST(AwaitRequestTest, AThrownScriptIsAnsweredAtOnce) {
  PendingAwaits pending;
  CefRefPtr<FakeFrame> frame = new FakeFrame();
  CefRefPtr<FakeV8Context> context = new FakeV8Context();
  // The fake evaluation fails without exception details, hence the empty strings and nulls in the
  // expected text.
  context->eval_result = false;
  frame->context = context;
  EXPECT_TRUE(HandleAwaitRequest(
      frame, Message(pelk_wire::kAwaitMessageName, 2), pending));
  EXPECT_EQ(context->codes, std::vector<std::string>{"1 + 1"});
  EXPECT_EQ(context->urls, std::vector<std::string>{frame->url});
  // Each entry must be matched by an exit even when the script fails; otherwise the context would
  // stay entered after the call.
  EXPECT_EQ(context->entered, 1);
  EXPECT_EQ(context->exited, 1);
  ASSERT_EQ(frame->sent.size(), 1u);
  EXPECT_EQ(frame->sent[0]->GetArgumentList()->GetString(1).ToString(),
            "{\"exception\":{\"kind\":\"thrown\",\"name\":\"\",\"message\":"
            "\"\",\"line\":null,\"column\":null,\"stack\":null}}");
}

}  // namespace pelk
