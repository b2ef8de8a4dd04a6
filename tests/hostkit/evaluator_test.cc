// The host kit's Evaluator against real renderers (pelk_subprocess through
// the stand-in): many requests pending at once on one waiting thread, each
// with its own time-out, cancels, Stop, and callbacks on the host's executor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cefsim/host/sub_process.h"
#include "pelk_hostkit/evaluator.h"
#include "pelk_hostkit/wire_format.h"

namespace {

using pelk_hostkit::EvaluationOutcome;
using pelk_hostkit::EvaluationRequest;
using pelk_hostkit::Evaluator;
using Status = EvaluationRequest::Status;
using std::chrono::milliseconds;

// A bound that keeps a broken run from hanging, not a goal.
constexpr milliseconds kBound{60000};
// Far beyond anything a fast script takes, even under the sanitizers.
constexpr milliseconds kGenerous{60000};
// A script that keeps its renderer busy well past a short time-out.
constexpr char16_t kSlowScript[] =
    u"var end = Date.now() + 1500; while (Date.now() < end) {} 'slow'";
// One that waits in a prompt until the test answers it (Release).
constexpr char16_t kHeldScript[] = u"executeInPelkSync('hold')";

std::u16string Utf16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The host's executor: tasks run on the test's own thread, in order.
class TaskQueue {
 public:
  Evaluator::Post Poster() {
    return [this](std::function<void()> task) {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      ready_.notify_one();
    };
  }
  // Runs tasks until |done| holds; false when the bound passed first.
  bool RunUntil(const std::function<bool()>& done) {
    const auto bound = std::chrono::steady_clock::now() + kBound;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ready_.wait_until(lock, bound, [this] { return !tasks_.empty(); }))
          return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }
  size_t queued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

// One renderer with one main frame, as the browser process starts it.
class Renderer {
 public:
  void Start() {
    std::string error;
    process_ = cefsim::SubProcess::Launch(
        PRODUCT, {"--type=renderer", "--no-sandbox"}, &error);
    ASSERT_TRUE(process_) << error;
    ASSERT_TRUE(process_->Send(cefsim::CreateBrowserMsg{1}));
    ASSERT_TRUE(process_->Send(
        cefsim::LoadDocumentMsg{1, u"main", u"", u"https://main.test/", u""}));
  }
  // A request for |script|, its message sent.
  std::unique_ptr<EvaluationRequest> Send(const std::u16string& script) {
    std::string error;
    auto request = EvaluationRequest::Create(&error);
    EXPECT_TRUE(request) << error;
    if (!request) return nullptr;
    cefsim::ProcessMessageMsg message;
    message.browser = 1;
    message.frame = u"main";
    message.name = Utf16(pelk_wire::kEvaluateMessageName);
    message.args = {Utf16(request->control_block_name()), script};
    EXPECT_TRUE(process_->Send(message));
    return request;
  }
  // Answers the prompt of kHeldScript: its call yields null.
  void Release() { ASSERT_TRUE(process_->Send(cefsim::PromptReplyMsg{})); }
  // Ends the renderer after whatever it still runs, so that it leaves
  // nothing behind.
  void Exit() {
    if (!process_) return;
    ASSERT_TRUE(process_->Send(cefsim::ExitMsg{0}));
    EXPECT_EQ(process_->WaitForExit(kBound), 0);
  }

 private:
  std::unique_ptr<cefsim::SubProcess> process_;
};

class EvaluatorTest : public testing::Test {
 protected:
  void StartRenderers(size_t count) {
    renderers_.resize(count);
    for (Renderer& r : renderers_) ASSERT_NO_FATAL_FAILURE(r.Start());
  }
  void TearDown() override {
    for (Renderer& r : renderers_) r.Exit();
  }

  // Adds a request for |script| in renderer |r|; its outcome lands in
  // |outcomes_[slot]|, checked to arrive on the test's thread.
  Evaluator::Id Add(Evaluator& evaluator, size_t r, const std::u16string& script,
                    milliseconds timeout, size_t slot) {
    if (outcomes_.size() <= slot) outcomes_.resize(slot + 1);
    return evaluator.Add(renderers_[r].Send(script), timeout,
                         [this, slot](const EvaluationOutcome& outcome) {
                           EXPECT_EQ(std::this_thread::get_id(), test_thread_);
                           EXPECT_FALSE(outcomes_[slot]) << "called twice";
                           outcomes_[slot] = outcome;
                           ++delivered_;
                         });
  }
  bool RunUntilDelivered(size_t count) {
    return tasks_.RunUntil([&] { return delivered_ >= count; });
  }

  std::vector<Renderer> renderers_;
  TaskQueue tasks_;
  std::vector<std::optional<EvaluationOutcome>> outcomes_;
  size_t delivered_ = 0;
  const std::thread::id test_thread_ = std::this_thread::get_id();
};

// 20 requests pending at once in 4 renderers: each fast one gets its own
// text, each slow one its own time-out, though the fast ones queued behind
// it in the same renderer wait for it there.
TEST_F(EvaluatorTest, ManyRequestsCompleteWithTheirOwnTimeOuts) {
  ASSERT_NO_FATAL_FAILURE(StartRenderers(4));
  Evaluator evaluator(tasks_.Poster());
  constexpr size_t kRequests = 20;
  auto slow = [](size_t i) { return i % 5 == 2; };  // one in each renderer
  for (size_t i = 0; i < kRequests; ++i) {
    if (slow(i))
      ASSERT_NE(Add(evaluator, i % 4, kSlowScript, milliseconds(100), i), 0u);
    else
      ASSERT_NE(Add(evaluator, i % 4, Utf16("'r" + std::to_string(i) + "'"),
                    kGenerous, i),
                0u);
  }
  ASSERT_TRUE(RunUntilDelivered(kRequests));
  EXPECT_EQ(evaluator.pending(), 0u);
  for (size_t i = 0; i < kRequests; ++i) {
    SCOPED_TRACE(i);
    const EvaluationOutcome& o = *outcomes_[i];
    if (slow(i)) {
      EXPECT_EQ(o.status, Status::kTimedOut);
      EXPECT_FALSE(o.ready);
      EXPECT_TRUE(o.text.empty());
      ASSERT_TRUE(o.abandoned);
      EXPECT_NE(*o.abandoned, pelk_hostkit::kStateReady);
    } else {
      EXPECT_EQ(o.status, Status::kReady);
      EXPECT_TRUE(o.reached);
      EXPECT_TRUE(o.has_result);
      EXPECT_EQ(o.text, "r" + std::to_string(i));
      EXPECT_EQ(o.error, "");
      EXPECT_FALSE(o.abandoned);
    }
  }
}

// A cancel ends its own request only; CancelAll every pending one, but not
// one added after it. Neither waits for a renderer: the requests cancelled
// here could not complete before their renderers' prompts are answered.
TEST_F(EvaluatorTest, CancelsOneOrAll) {
  ASSERT_NO_FATAL_FAILURE(StartRenderers(4));
  Evaluator evaluator(tasks_.Poster());
  const Evaluator::Id held = Add(evaluator, 0, kHeldScript, kGenerous, 0);
  const Evaluator::Id behind = Add(evaluator, 0, u"'behind'", kGenerous, 1);
  Add(evaluator, 1, u"'free'", kGenerous, 2);
  evaluator.Cancel(behind);
  ASSERT_TRUE(tasks_.RunUntil([&] { return outcomes_[1] && outcomes_[2]; }));
  EXPECT_EQ(outcomes_[1]->status, Status::kCancelled);
  ASSERT_TRUE(outcomes_[1]->abandoned);
  EXPECT_EQ(outcomes_[2]->status, Status::kReady);
  EXPECT_EQ(outcomes_[2]->text, "free");
  EXPECT_FALSE(outcomes_[0]);
  EXPECT_EQ(evaluator.pending(), 1u);
  evaluator.Cancel(held);
  ASSERT_TRUE(RunUntilDelivered(3));
  EXPECT_EQ(outcomes_[0]->status, Status::kCancelled);

  Add(evaluator, 2, kHeldScript, kGenerous, 3);
  Add(evaluator, 3, kHeldScript, kGenerous, 4);
  Add(evaluator, 3, u"'queued'", kGenerous, 5);
  evaluator.CancelAll();
  Add(evaluator, 1, u"'after'", kGenerous, 6);
  ASSERT_TRUE(RunUntilDelivered(7));
  for (size_t slot = 3; slot < 6; ++slot)
    EXPECT_EQ(outcomes_[slot]->status, Status::kCancelled) << slot;
  EXPECT_EQ(outcomes_[6]->status, Status::kReady);
  EXPECT_EQ(outcomes_[6]->text, "after");
  for (size_t r : {size_t{0}, size_t{2}, size_t{3}}) renderers_[r].Release();
}

// Stop with requests pending returns without waiting for them: these could
// end only on their time-outs, since their renderers wait in prompts;
// nothing is delivered, nothing more can be added.
TEST_F(EvaluatorTest, StopAbandonsWhatIsPending) {
  ASSERT_NO_FATAL_FAILURE(StartRenderers(4));
  Evaluator evaluator(tasks_.Poster());
  std::atomic<int> called{0};
  for (size_t r = 0; r < 4; ++r)
    evaluator.Add(renderers_[r].Send(kHeldScript), kGenerous,
                  [&](const EvaluationOutcome&) { ++called; });
  EXPECT_EQ(evaluator.pending(), 4u);
  evaluator.Stop();
  EXPECT_EQ(evaluator.pending(), 0u);
  EXPECT_EQ(evaluator.Add(renderers_[0].Send(u"1"), kGenerous,
                          [&](const EvaluationOutcome&) { ++called; }),
            0u);
  EXPECT_EQ(called.load(), 0);
  EXPECT_EQ(tasks_.queued(), 0u);
  for (Renderer& r : renderers_) r.Release();
}

// Without an executor the callback runs on the waiting thread.
TEST_F(EvaluatorTest, WithoutAnExecutorCallbacksRunOnTheWaitingThread) {
  ASSERT_NO_FATAL_FAILURE(StartRenderers(1));
  Evaluator evaluator(nullptr);
  std::mutex mutex;
  std::condition_variable done;
  std::optional<EvaluationOutcome> outcome;
  std::thread::id thread;
  evaluator.Add(renderers_[0].Send(u"6 * 7"), kGenerous,
                [&](const EvaluationOutcome& o) {
                  std::lock_guard<std::mutex> lock(mutex);
                  outcome = o;
                  thread = std::this_thread::get_id();
                  done.notify_one();
                });
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, kBound, [&] { return outcome.has_value(); }));
  EXPECT_EQ(outcome->text, "42");
  EXPECT_NE(thread, test_thread_);
}

}  // namespace
