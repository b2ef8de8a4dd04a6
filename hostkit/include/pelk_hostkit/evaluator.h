// Many "EvaluateJavaScript" requests at once, waited for together on one
// thread of the evaluator's own, each with its own time-out from the moment
// it was added, each outcome handed to its callback through the host's own
// executor (its UI thread, say: CefPostTask(TID_UI, ...)).
//
//   Evaluator evaluator([](std::function<void()> task) { post(task); });
//   auto request = EvaluationRequest::Create(&error);
//   send "EvaluateJavaScript" [request->control_block_name(), script]
//   evaluator.Add(std::move(request), timeout, [](const EvaluationOutcome& o) {
//     ...o.status, o.text...
//   });
//
// The waiting thread takes a result's text and acknowledges it as soon as it
// sees it, so that the renderer, which spins until then, is free again
// before the host's executor even runs the callback; every other end (a
// failure, a time-out, a cancel) abandons the request at once, so that the
// renderer neither places a text nobody reads nor waits for an
// acknowledgement.
//
// The thread polls every pending request's state byte as WaitPolicy says,
// counted from the youngest request's start (a short script's result is seen
// within microseconds, a long wait costs next to no processor time): after
// the spin, on Linux, it sleeps on the oldest pending request's state byte
// (one renderer answers its requests in order; a result from another
// renderer's frame is seen at the end of the sleep, within |max_sleep|), so
// that beside busy processes a result costs no scheduler slice; it blocks on
// a condition variable while nothing is pending.
#ifndef PELK_HOSTKIT_EVALUATOR_H_
#define PELK_HOSTKIT_EVALUATOR_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pelk_hostkit/evaluation_request.h"

namespace pelk_hostkit {

// What the host learnt of one request.
struct EvaluationOutcome {
  // kReady, kFailed, kTimedOut or kCancelled.
  EvaluationRequest::Status status = EvaluationRequest::Status::kPending;
  // status == kReady: the renderer completed the hand-off.
  bool ready = false;
  // The renderer opened the ControlBlock, even if it never finished.
  bool reached = false;
  // The state byte as last seen before the request ended.
  uint8_t state = 0;
  // With a result: the script's outcome as UTF-8 text. Without one, the
  // outcome was the empty text or could not be placed (see |error|).
  bool has_result = false;
  std::string text;
  uint32_t result_length = 0;
  std::string result_block;
  // The kit's reason when there is no usable result: the renderer's
  // failure, or a result that could not be trusted; empty on a time-out.
  std::string error;
  // The state byte that the abandonment replaced (every end but kReady).
  std::optional<uint8_t> abandoned;
  // Timed out, and the renderer got to the request after the time-out
  // (EvaluationRequest::late()).
  bool late = false;
};

class Evaluator {
 public:
  using Id = uint64_t;
  using Callback = std::function<void(const EvaluationOutcome&)>;
  // Runs a task on the host's chosen thread. Empty: callbacks run on the
  // waiting thread itself.
  using Post = std::function<void(std::function<void()>)>;

  // Starts the waiting thread.
  explicit Evaluator(Post post, const WaitPolicy& policy = WaitPolicy());
  // Stop().
  ~Evaluator();
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // Takes a request whose "EvaluateJavaScript" message the host has sent;
  // its |timeout| starts now. |callback| gets the outcome through the
  // executor, once. 0 (and no callback) for a null request or after Stop().
  // Safe from any thread.
  Id Add(std::unique_ptr<EvaluationRequest> request,
         std::chrono::steady_clock::duration timeout, Callback callback);

  // Ends request |id|, or every pending one, with kCancelled (abandoned, its
  // callback still called). A request already complete is left as it is.
  // Safe from any thread, also from a callback; returns at once.
  void Cancel(Id id);
  void CancelAll();

  // Ends the waiting thread at its next look (well within a millisecond or
  // two): every pending request is abandoned and its callback dropped
  // uncalled, so that nothing is posted to an executor that may be going
  // away. Returns without waiting for any renderer. Later Add()s fail.
  // Not from a callback run on the waiting thread.
  void Stop();

  // Requests added and not yet ended (for tests and diagnostics).
  size_t pending() const;

 private:
  struct Pending;
  void Run();
  bool TakeNews(std::unique_lock<std::mutex>& lock,
                std::chrono::steady_clock::time_point* youngest);
  void Finish(Pending& pending, EvaluationRequest::Status status);
  // Sleeps on the oldest pending request's state byte for about |nap|, or
  // until news; false where the platform cannot.
  bool SleepOnOldest(std::chrono::microseconds nap);
  // Ends that sleep early, with |mutex_| held.
  void WakeSleeper();

  const Post post_;
  const WaitPolicy policy_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by |mutex_|: what other threads hand the waiting thread.
  std::vector<std::unique_ptr<Pending>> incoming_;
  std::vector<Id> cancels_;
  Id cancel_below_ = 0;  // CancelAll(): every id below this
  bool stopping_ = false;
  Id next_id_ = 1;
  size_t count_ = 0;
  // Set with anything above, so that the waiting thread takes the lock only
  // when there is something to take.
  std::atomic<bool> news_{false};
  // Guarded by |mutex_|: the request whose state byte the waiting thread
  // sleeps on, so that news can wake it.
  EvaluationRequest* sleeping_on_ = nullptr;

  // The waiting thread's own.
  std::vector<std::unique_ptr<Pending>> pending_;

  std::thread thread_;
};

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_EVALUATOR_H_
