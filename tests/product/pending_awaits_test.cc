#include "evaluate/pending_awaits.h"

#include <gtest/gtest.h>

#include <pelk_hostkit/wire_format.h>

#include <cstring>
#include <string>

#include "evaluate/await_hand_off.h"
#include "tests/product/fake_cef.h"

namespace pelk {

namespace {

// A context object as GetV8Context gives them: a new one at each call,
// the same document's ones IsSame. Counts its own destruction.
class DocumentContext : public cefsim::AbsentV8Context {
 public:
  DocumentContext(int document, int* destroyed)
      : document_(document), destroyed_(destroyed) {}
  bool IsValid() override { return true; }
  bool IsSame(CefRefPtr<CefV8Context> that) override {
    return static_cast<DocumentContext*>(that.get())->document_ == document_;
  }

 private:
  ~DocumentContext() override { ++*destroyed_; }
  int document_;
  int* destroyed_;
  IMPLEMENT_REFCOUNTING(DocumentContext);
};

std::string Json(CefRefPtr<CefProcessMessage> message) {
  return message->GetArgumentList()->GetString(pelk_wire::kAwaitJsonIndex)
      .ToString();
}

}  // namespace

// Release goes by IsSame, not by object: every request of that document
// ends with "context_released" from its own frame, others stay, and the
// list lets go of the context.
TEST(PendingAwaitsTest, ReleaseEndsTheDocumentsRequestsOnly) {
  int destroyed = 0;
  PendingAwaits pending;
  CefRefPtr<FakeFrame> frame_a = new FakeFrame();
  CefRefPtr<FakeFrame> frame_b = new FakeFrame();
  CefRefPtr<PendingAwait> a1 = new PendingAwait(frame_a, "a1");
  CefRefPtr<PendingAwait> a2 = new PendingAwait(frame_a, "a2");
  CefRefPtr<PendingAwait> b1 = new PendingAwait(frame_b, "b1");
  pending.Add(new DocumentContext(1, &destroyed), a1);
  pending.Add(new DocumentContext(1, &destroyed), a2);
  pending.Add(new DocumentContext(2, &destroyed), b1);
  EXPECT_EQ(pending.context_count(), 2u);
  EXPECT_EQ(pending.await_count(), 3u);
  // The second object of document 1 went at once: one kept a document.
  EXPECT_EQ(destroyed, 1);

  pending.ReleaseContext(new DocumentContext(1, &destroyed));
  EXPECT_EQ(pending.await_count(), 1u);
  EXPECT_EQ(destroyed, 3);
  ASSERT_EQ(frame_a->sent.size(), 2u);
  EXPECT_TRUE(frame_b->sent.empty());
  for (size_t i = 0; i < 2; ++i) {
    CefRefPtr<CefListValue> list = frame_a->sent[i]->GetArgumentList();
    EXPECT_EQ(frame_a->sent[i]->GetName().ToString(),
              pelk_wire::kAwaitResultMessageName);
    EXPECT_EQ(list->GetString(0).ToString(), i == 0 ? "a1" : "a2");
    EXPECT_NE(Json(frame_a->sent[i]).find("\"code\":\"context_released\""),
              std::string::npos);
  }
  EXPECT_TRUE(a1->settled());
  EXPECT_FALSE(a1->Claim());
  EXPECT_FALSE(b1->settled());

  // Releasing it again, or a document with nothing pending, does nothing.
  pending.ReleaseContext(new DocumentContext(1, &destroyed));
  pending.ReleaseContext(new DocumentContext(3, &destroyed));
  EXPECT_EQ(frame_a->sent.size(), 2u);
  EXPECT_EQ(pending.await_count(), 1u);
}

// The first claim wins and takes the request out; the last request of a
// document lets its context go; a released document's frame that is gone
// gets nothing.
TEST(PendingAwaitsTest, ClaimsAndGoneFrames) {
  int destroyed = 0;
  PendingAwaits pending;
  CefRefPtr<FakeFrame> frame = new FakeFrame();
  CefRefPtr<PendingAwait> first = new PendingAwait(frame, "1");
  CefRefPtr<PendingAwait> second = new PendingAwait(frame, "2");
  pending.Add(new DocumentContext(1, &destroyed), first);
  pending.Add(new DocumentContext(1, &destroyed), second);
  EXPECT_TRUE(first->Claim());
  EXPECT_FALSE(first->Claim());
  EXPECT_EQ(pending.await_count(), 1u);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(second->Claim());
  EXPECT_EQ(pending.context_count(), 0u);
  EXPECT_EQ(destroyed, 2);
  // A settled request is not taken in again.
  pending.Add(new DocumentContext(1, &destroyed), second);
  EXPECT_EQ(pending.await_count(), 0u);

  CefRefPtr<PendingAwait> third = new PendingAwait(frame, "3");
  pending.Add(new DocumentContext(1, &destroyed), third);
  frame->valid = false;
  pending.ReleaseContext(new DocumentContext(1, &destroyed));
  EXPECT_TRUE(third->settled());
  EXPECT_TRUE(frame->sent.empty());
}

TEST(AwaitHandOffTest, ListOnlyForSmallTextsThatFit) {
  const struct {
    uint64_t id_bytes;
    uint64_t json_bytes;
    bool list;
  } cases[] = {
      {0, 0, true},
      {8, pelk_wire::kAwaitSharedFromBytes - 1, true},
      {8, pelk_wire::kAwaitSharedFromBytes, false},
      {pelk_wire::kMessageSizeLimit - 8192, 10, true},
      {pelk_wire::kMessageSizeLimit - 4096, 10, false},
      {UINT64_MAX, 10, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UsesAwaitList(c.id_bytes, c.json_bytes), c.list)
        << c.id_bytes << " " << c.json_bytes;
}

TEST(AwaitHandOffTest, RegionLayout) {
  const std::string id = "req-\xc3\xa9";
  const std::string json = "{\"value\":1,\"type\":\"number\"}";
  const uint64_t size = AwaitRegionSize(id.size(), json.size());
  ASSERT_EQ(size, pelk_wire::kAwaitRegionHeaderSize + id.size() + json.size());
  std::string region(size + 3, '\x55');
  WriteAwaitRegion(id, json.data(), json.size(),
                   reinterpret_cast<uint8_t*>(region.data()));
  const std::string header("\x06\x00\x00\x00\x1b\x00\x00\x00\x00\x00\x00\x00",
                           12);
  EXPECT_EQ(region.substr(0, 12), header);
  EXPECT_EQ(region.substr(12, id.size()), id);
  EXPECT_EQ(region.substr(12 + id.size(), json.size()), json);
  EXPECT_EQ(region.substr(size), "\x55\x55\x55");  // nothing beyond
}

TEST(AwaitHandOffTest, SmallTextGoesAsAListFromTheFrame) {
  CefRefPtr<FakeFrame> frame = new FakeFrame();
  JsonText text(UINT64_MAX);
  text.AppendString(u"caf\u00e9", 4);
  HandOffAwaitOutcome(frame, CefString(u"id\u00e9"), text);
  ASSERT_EQ(frame->sent.size(), 1u);
  CefRefPtr<CefListValue> list = frame->sent[0]->GetArgumentList();
  ASSERT_EQ(list->GetSize(), 2u);
  EXPECT_EQ(list->GetString(0).ToString(), "id\xc3\xa9");
  EXPECT_EQ(list->GetString(1).ToString(), "\"caf\xc3\xa9\"");
}

}  // namespace pelk
