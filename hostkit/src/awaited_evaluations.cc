/*
 * Holds the callbacks of evaluations still waiting for an outcome and gives each at most one
 * result: done, failed, cancelled or timed out. entries_ maps an id to its callback and deadlines_
 * orders the same ids by time; both change together under mutex_. Whoever removes an entry owns
 * its callback, so a delivery racing a timeout cannot run it twice. Finish runs or posts the
 * callback after the lock is released, and a thread in Run expires what is overdue.
 */
#include "pelk_hostkit/awaited_evaluations.h"

#include <utility>
#include <vector>

namespace pelk_hostkit {

// Run can start before this constructor returns, so the members it uses have to be initialized
// ahead of thread_.
AwaitedEvaluations::AwaitedEvaluations(Post post)
    : post_(std::move(post)), thread_([this] { Run(); }) {}

AwaitedEvaluations::~AwaitedEvaluations() { Stop(); }

bool AwaitedEvaluations::Add(const std::string& id, Clock::duration timeout,
                             Callback callback) {
  if (id.empty()) return false;
  const Clock::time_point deadline = Clock::now() + timeout;
  std::lock_guard<std::mutex> lock(mutex_);
  // A refused callback is dropped without being called, so the caller has to act on the false.
  if (stopping_ || entries_.count(id)) return false;
  entries_.emplace(id, Entry{deadline, std::move(callback)});
  // Run needs waking only when its sleep would now last too long: if it sleeps until second 5, an
  // entry due at 3 wakes it and one due at 9 does not.
  const bool earliest = deadlines_.empty() || deadline < deadlines_.begin()->first;
  deadlines_.emplace(deadline, id);
  if (earliest) wake_.notify_one();
  return true;
}

bool AwaitedEvaluations::Take(const std::string& id, Callback* callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  // Several requests can share a deadline, so the id decides which of the equal keys goes.
  auto range = deadlines_.equal_range(it->second.deadline);
  for (auto d = range.first; d != range.second; ++d) {
    if (d->second == id) {
      deadlines_.erase(d);
      break;
    }
  }
  *callback = std::move(it->second.callback);
  entries_.erase(it);
  return true;
}

// Has to be called without mutex_ held: with no post_ the callback runs right here and may call
// back into this object.
void AwaitedEvaluations::Finish(Callback callback, AwaitedResult result) {
  if (!callback) return;
  if (!post_) {
    callback(result);
    return;
  }
  post_([callback = std::move(callback), result = std::move(result)] {
    callback(result);
  });
}

bool AwaitedEvaluations::Deliver(const std::string& id, AwaitOutcome outcome) {
  Callback callback;
  if (!Take(id, &callback)) return false;
  AwaitedResult result;
  result.status = AwaitedResult::Status::kDone;
  result.outcome = std::move(outcome);
  Finish(std::move(callback), std::move(result));
  return true;
}

bool AwaitedEvaluations::Deliver(const std::string& id, std::string_view json) {
  {
    // Not worth reading a text nobody waits for.
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a shortcut. The entry can still go while the text is parsed unlocked, and then the Take
    // inside Fail or Deliver returns false.
    if (!entries_.count(id)) return false;
  }
  AwaitOutcomeParse parse = ParseAwaitOutcome(json);
  if (!parse.ok) return Fail(id, std::move(parse.error));
  return Deliver(id, std::move(parse.outcome));
}

bool AwaitedEvaluations::Fail(const std::string& id, std::string error) {
  Callback callback;
  if (!Take(id, &callback)) return false;
  AwaitedResult result;
  result.status = AwaitedResult::Status::kFailed;
  result.error = std::move(error);
  Finish(std::move(callback), std::move(result));
  return true;
}

bool AwaitedEvaluations::Cancel(const std::string& id) {
  Callback callback;
  if (!Take(id, &callback)) return false;
  AwaitedResult result;
  result.status = AwaitedResult::Status::kCancelled;
  Finish(std::move(callback), std::move(result));
  return true;
}

void AwaitedEvaluations::CancelAll() {
  std::vector<Callback> callbacks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : entries_) callbacks.push_back(std::move(entry.second.callback));
    entries_.clear();
    deadlines_.clear();
  }
  for (Callback& callback : callbacks) {
    AwaitedResult result;
    result.status = AwaitedResult::Status::kCancelled;
    Finish(std::move(callback), std::move(result));
  }
}

// Unlike CancelAll, this drops the waiting callbacks without any result, and Add refuses from then
// on.
void AwaitedEvaluations::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    entries_.clear();
    deadlines_.clear();
    wake_.notify_one();
  }
  // A callback run directly on the timer thread may call Stop, and a thread cannot join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

size_t AwaitedEvaluations::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

void AwaitedEvaluations::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Each wake-up starts over from here, so spurious wakes and changes made while the lock was
    // released are handled alike.
    if (stopping_) return;
    if (deadlines_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const Clock::time_point first = deadlines_.begin()->first;
    if (Clock::now() < first) {
      wake_.wait_until(lock, first);
      continue;
    }
    // Every request whose time has passed, its callback run unlocked.
    std::vector<Callback> expired;
    const Clock::time_point now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
      // The find is not checked because each id in deadlines_ also has an entry.
      auto it = entries_.find(deadlines_.begin()->second);
      expired.push_back(std::move(it->second.callback));
      entries_.erase(it);
      deadlines_.erase(deadlines_.begin());
    }
    lock.unlock();
    for (Callback& callback : expired) {
      AwaitedResult result;
      result.status = AwaitedResult::Status::kTimedOut;
      Finish(std::move(callback), std::move(result));
    }
    lock.lock();
  }
}

}  // namespace pelk_hostkit
