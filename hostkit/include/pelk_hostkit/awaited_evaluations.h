// The host's pending awaited evaluations: each request id matched to its
// callback, with a time-out of its own. The host registers an id before it
// sends "EvaluateJavaScriptAwait", and hands over what
// "EvaluateJavaScriptAwaitResult" brought when it comes; a thread of the
// registry's own ends the requests whose time passed first.
//
//   AwaitedEvaluations awaited([](std::function<void()> task) { post(task); });
//   const std::string id = NewAwaitRequestId();
//   awaited.Add(id, std::chrono::seconds(10), [](const AwaitedResult& r) {
//     ...r.status, r.outcome.value...
//   });
//   send "EvaluateJavaScriptAwait" [id, script]
//   ...later, on "EvaluateJavaScriptAwaitResult" [id, json]:
//   awaited.Deliver(id, json);
//
// The renderer has no way to be told to stop: a request that timed out or
// was cancelled still sends its result some time, which Deliver then
// refuses (false), as it does an id it never had.
#ifndef PELK_HOSTKIT_AWAITED_EVALUATIONS_H_
#define PELK_HOSTKIT_AWAITED_EVALUATIONS_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "pelk_hostkit/await_outcome.h"

namespace pelk_hostkit {

struct AwaitedResult {
  enum class Status {
    kDone,       // the renderer's outcome is in |outcome|
    kFailed,     // a result came but could not be read: see |error|
    kTimedOut,   // the request's time passed first
    kCancelled,  // Cancel() or CancelAll()
  };
  Status status = Status::kCancelled;
  AwaitOutcome outcome;
  std::string error;
};

class AwaitedEvaluations {
 public:
  using Callback = std::function<void(const AwaitedResult&)>;
  // Runs a task on the host's chosen thread. Empty: a callback runs on the
  // thread that ended its request (the one calling Deliver or Cancel, or the
  // registry's own on a time-out).
  using Post = std::function<void(std::function<void()>)>;

  explicit AwaitedEvaluations(Post post);
  // Stop().
  ~AwaitedEvaluations();
  AwaitedEvaluations(const AwaitedEvaluations&) = delete;
  AwaitedEvaluations& operator=(const AwaitedEvaluations&) = delete;

  // Registers |id| with its callback; the |timeout| starts now. False (and
  // the callback dropped) for an empty id, an id already pending, or after
  // Stop(). Safe from any thread.
  bool Add(const std::string& id, std::chrono::steady_clock::duration timeout,
           Callback callback);

  // Ends request |id| with the renderer's outcome (kDone), with the JSON
  // text it came as (kDone, or kFailed when ParseAwaitOutcome refuses it;
  // the text is read on the calling thread), or with the kit's reason for a
  // message it could not read (kFailed). False when |id| is not pending.
  // Safe from any thread.
  bool Deliver(const std::string& id, AwaitOutcome outcome);
  bool Deliver(const std::string& id, std::string_view json);
  bool Fail(const std::string& id, std::string error);

  // Ends |id| (false when not pending), or every pending request, with
  // kCancelled, their callbacks still called. Safe from any thread, also
  // from a callback.
  bool Cancel(const std::string& id);
  void CancelAll();

  // Drops every pending request, its callback uncalled (the executor may be
  // going away), and ends the thread; later Add()s fail. Not from a
  // callback run on the registry's thread.
  void Stop();

  size_t pending() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    Clock::time_point deadline;
    Callback callback;
  };
  void Run();
  // Takes |id|'s callback out, or returns false.
  bool Take(const std::string& id, Callback* callback);
  void Finish(Callback callback, AwaitedResult result);

  const Post post_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::multimap<Clock::time_point, std::string> deadlines_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_AWAITED_EVALUATIONS_H_
