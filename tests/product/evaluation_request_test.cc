// The evaluation request's own branches, in process: what no frame of a real
// renderer can show (a live local frame always has a context in CEF).
#include <gtest/gtest.h>

#include <string>

#include "evaluate/evaluation_request.h"
#include "pelk_hostkit/control_block.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"
#include "tests/product/fake_cef.h"

namespace pelk {

namespace {

// Argument 0 carries the control block's name and argument 1 the script; the tests below depend on
// this order.
CefRefPtr<CefProcessMessage> Request(const std::string& block,
                                     const std::string& script) {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create("EvaluateJavaScript");
  message->GetArgumentList()->SetString(0, block);
  message->GetArgumentList()->SetString(1, script);
  return message;
}

TEST(EvaluationRequestTest, FrameWithoutContextHandsOffNoResult) {
  std::string error;
  std::unique_ptr<pelk_hostkit::ControlBlock> block =
      pelk_hostkit::ControlBlock::Create(&error);
  ASSERT_TRUE(block) << error;
  // A new FakeFrame has a null context, so the script "1" has nowhere to run.
  CefRefPtr<FakeFrame> frame = new FakeFrame();
  EXPECT_TRUE(HandleEvaluationRequest(frame, Request(block->name(), "1")));
  // The request still counts as handled and the state still becomes ready, so a host polling it
  // need not wait for its time-out. has_result is what tells this case from a script whose result
  // is empty text.
  EXPECT_EQ(block->ReadState(), pelk_hostkit::kStateReady);
  EXPECT_FALSE(block->ReadResult().has_result);
}

TEST(EvaluationRequestTest, OtherMessagesAreNotRequests) {
  CefRefPtr<FakeFrame> frame = new FakeFrame();
  EXPECT_FALSE(HandleEvaluationRequest(frame, CefProcessMessage::Create("Other")));
  // The message name matches here, but only argument 0 is set, so the request lacks its script and
  // is refused.
  CefRefPtr<CefProcessMessage> short_one =
      CefProcessMessage::Create("EvaluateJavaScript");
  short_one->GetArgumentList()->SetString(0, "Local\\nothing");
  EXPECT_FALSE(HandleEvaluationRequest(frame, short_one));
}

}  // namespace

}  // namespace pelk
