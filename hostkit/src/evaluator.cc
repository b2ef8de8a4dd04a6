/*
 * Polls evaluation requests on one thread until they are ready, fail, are cancelled or time out,
 * then delivers each outcome to its callback. Other threads only leave work under mutex_
 * (incoming_, cancels_, cancel_below_, stopping_) and raise news_; the thread moves it into
 * pending_, which it alone touches and so reads without a lock. Between passes Run spins, yields
 * or naps, and whoever raises news_ also wakes it. Stopping drops what is left without calling the
 * callbacks.
 */
#include "pelk_hostkit/evaluator.h"

#include <algorithm>
#include <utility>

namespace pelk_hostkit {

namespace {

using Clock = std::chrono::steady_clock;
using Status = EvaluationRequest::Status;

constexpr std::chrono::microseconds kFirstSleep{50};

}  // namespace

struct Evaluator::Pending {
  Id id = 0;
  std::unique_ptr<EvaluationRequest> request;
  Clock::time_point deadline;
  Callback callback;
  bool cancelled = false;
};

// The thread starts inside the initializer list, so every member that Run uses must be declared
// before thread_.
Evaluator::Evaluator(Post post, const WaitPolicy& policy)
    : post_(std::move(post)), policy_(policy), thread_([this] { Run(); }) {}

Evaluator::~Evaluator() { Stop(); }

Evaluator::Id Evaluator::Add(std::unique_ptr<EvaluationRequest> request,
                             Clock::duration timeout, Callback callback) {
  if (!request) return 0;
  auto pending = std::make_unique<Pending>();
  pending->request = std::move(request);
  pending->deadline = Clock::now() + timeout;
  pending->callback = std::move(callback);
  // Declared after |pending|, so on the early return the lock is released before the request is
  // destroyed.
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return 0;  // the request goes, abandoned, with |pending|
  pending->id = next_id_++;
  const Id id = pending->id;
  incoming_.push_back(std::move(pending));
  ++count_;
  news_.store(true, std::memory_order_release);
  wake_.notify_one();
  WakeSleeper();
  return id;
}

void Evaluator::Cancel(Id id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An id not yet given out is ignored; one already finished matches nothing in TakeNews.
  if (id == 0 || id >= next_id_) return;
  cancels_.push_back(id);
  news_.store(true, std::memory_order_release);
  wake_.notify_one();
  WakeSleeper();
}

void Evaluator::CancelAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only what was added so far: a request added after this returns stands.
  cancel_below_ = next_id_;
  news_.store(true, std::memory_order_release);
  wake_.notify_one();
  WakeSleeper();
}

void Evaluator::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    news_.store(true, std::memory_order_release);
    wake_.notify_one();
    WakeSleeper();
  }
  // A callback run on the evaluator thread may call Stop; a thread cannot join itself, so Run then
  // ends at its next look at the news.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

size_t Evaluator::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

// Takes what other threads handed over. False once stopping.
bool Evaluator::TakeNews(std::unique_lock<std::mutex>& /* lock */,
                         Clock::time_point* youngest) {
  // Cleared under the mutex before the lists are read, so news raised later is not lost.
  news_.store(false, std::memory_order_relaxed);
  if (stopping_) return false;
  if (!incoming_.empty()) {
    *youngest = Clock::now();
    for (auto& p : incoming_) pending_.push_back(std::move(p));
    incoming_.clear();
  }
  // Incoming requests have joined pending_ by now, so a cancel that came right after its Add finds
  // its request.
  std::vector<Id> cancels;
  cancels.swap(cancels_);
  const Id below = cancel_below_;
  for (auto& p : pending_) {
    if (p->id < below ||
        std::find(cancels.begin(), cancels.end(), p->id) != cancels.end())
      p->cancelled = true;
  }
  return true;
}

void Evaluator::Run() {
  Clock::time_point youngest = Clock::now();
  std::chrono::microseconds sleep = kFirstSleep;
  for (;;) {
    if (pending_.empty() || news_.load(std::memory_order_acquire)) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Idle: block until there is something to wait for.
      wake_.wait(lock, [this] {
        return stopping_ || !incoming_.empty() || !pending_.empty();
      });
      const size_t before = pending_.size();
      if (!TakeNews(lock, &youngest)) break;
      if (pending_.size() != before) sleep = kFirstSleep;
    }

    const Clock::time_point now = Clock::now();
    for (size_t i = 0; i < pending_.size();) {
      Pending& p = *pending_[i];
      Status status = Status::kCancelled;
      if (!p.cancelled) {
        // Polled before the deadline is checked, so a result that is there at the last moment
        // still counts.
        status = p.request->Poll();
        if (status == Status::kPending && now >= p.deadline)
          status = Status::kTimedOut;
      }
      if (status == Status::kPending) {
        ++i;
        continue;
      }
      // |i| stays as it is, since the next request moves into this slot.
      std::unique_ptr<Pending> done = std::move(pending_[i]);
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
      Finish(*done, status);
    }
    if (pending_.empty()) continue;

    // As EvaluationRequest::Wait, from the youngest request's start: spin
    // (the whole spin once a renderer has reached its block, the short one
    // before), then sleep on a state byte, or elsewhere yield and then sleep
    // (woken early by news), never past a deadline.
    const Clock::duration age = now - youngest;
    bool reached = false;
    for (const auto& p : pending_) reached = reached || p->request->reached();
    if (age < (reached ? policy_.spin : policy_.unreached_spin)) continue;
    // Requests still pending have deadlines after |now|, so the nap is never negative.
    Clock::time_point until = now + sleep;
    for (const auto& p : pending_) until = std::min(until, p->deadline);
    const auto nap = std::chrono::duration_cast<std::chrono::microseconds>(
        until - now);
    if (!SleepOnOldest(nap)) {
      if (age < policy_.yield) {
        std::this_thread::yield();
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_until(lock, until, [this] {
        return news_.load(std::memory_order_relaxed);
      });
    }
    // With max_sleep at 300 microseconds the naps go 50, 100, 200, 300, 300; new requests start
    // again at 50.
    sleep = std::min(sleep * 2, std::max(policy_.max_sleep, kFirstSleep));
  }

  // Stopping: every request still here is abandoned as it goes.
  pending_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  incoming_.clear();
  count_ = 0;
}

bool Evaluator::SleepOnOldest(std::chrono::microseconds nap) {
  EvaluationRequest& oldest = *pending_.front()->request;
  {
    // Check and registration share one lock: a thread raising news either did so before and is
    // seen here, or finds sleeping_on_ and wakes it. Only this thread destroys the request, and
    // not before the pointer is cleared.
    std::lock_guard<std::mutex> lock(mutex_);
    if (news_.load(std::memory_order_relaxed)) return true;
    sleeping_on_ = &oldest;
  }
  // News that comes between the lock and the sleep is seen after |nap|.
  const bool slept = oldest.SleepWhileUnchanged(nap);
  std::lock_guard<std::mutex> lock(mutex_);
  sleeping_on_ = nullptr;
  return slept;
}

// The caller holds mutex_, which keeps sleeping_on_ valid during the call.
void Evaluator::WakeSleeper() {
  if (sleeping_on_) sleeping_on_->WakeWaiters();
}

void Evaluator::Finish(Pending& pending, Status status) {
  EvaluationRequest& request = *pending.request;
  EvaluationOutcome outcome;
  outcome.status = status;
  outcome.reached = request.reached();
  outcome.state = request.state();
  if (status == Status::kReady) {
    outcome.ready = true;
    // Everything is copied out before Acknowledge, since the request is destroyed before the
    // callback runs.
    outcome.text = request.CopyText();
    outcome.error = request.error();
    outcome.has_result = request.has_result();
    outcome.result_length = request.result_length();
    outcome.result_block = request.result_block_name();
    request.Acknowledge();
  } else {
    if (status == Status::kFailed) outcome.error = request.error();
    request.Abandon();
    outcome.abandoned = request.abandoned();
    outcome.late = status == Status::kTimedOut && request.late();
  }
  pending.request.reset();
  {
    // Counted down before the callback, and the lock is released again, so the callback may call
    // Add, Cancel or pending().
    std::lock_guard<std::mutex> lock(mutex_);
    --count_;
  }
  if (!pending.callback) return;
  if (!post_) {
    pending.callback(outcome);
    return;
  }
  post_([callback = std::move(pending.callback),
         outcome = std::move(outcome)] { callback(outcome); });
}

}  // namespace pelk_hostkit
