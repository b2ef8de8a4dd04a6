// The host's side of one "EvaluateJavaScript" request, completed only on
// what the host can observe: the ControlBlock's state byte, or a time-out of
// the host's choosing. (CEF discards what the renderer's
// OnProcessMessageReceived returns; no reply ever reaches the host.)
//
//   auto request = EvaluationRequest::Create(&error);
//   send "EvaluateJavaScript" [request->control_block_name(), script]
//   ...from the host's loop: request->Poll(), or on a worker thread:
//   if (request->Wait(timeout) == EvaluationRequest::Status::kReady) {
//     use request->text() (in place) or request->CopyText();
//     request->Acknowledge();
//   } else {
//     request->Abandon();  // kFailed, kTimedOut or kCancelled: error()
//   }
//
// Never wait on the thread that answers the page's prompts: the renderer may
// run the script (or a page may be) inside executeInPelkSync, waiting for a
// prompt answer before it gets to the state byte.
//
// A renderer that cannot place its text says so (StateFailed: kFailed with
// an error()), and so does one that took its result back after its own
// limit (StateWithdrawn). Failures that show only as a time-out (the
// renderer writes nothing and sends nothing back): a malformed request; a
// ControlBlock the renderer cannot open or map (a wrong name, a block
// smaller than 64 bytes); a frame that is gone or not in the renderer; a
// script that does not end; a renderer that is busy (for example with a
// prompt the host has not answered), hung, or has ended. reached() tells a
// renderer that opened the block but never finished (it ended while
// writing) from one that never got there.
//
// Giving up (Abandon(), or the request's end) writes StateAbandoned into the
// state byte: a renderer that has not placed its text yet places none, one
// that waits stops at once, and whatever a renderer that died left under a
// name in the result fields is removed.
#ifndef PELK_HOSTKIT_EVALUATION_REQUEST_H_
#define PELK_HOSTKIT_EVALUATION_REQUEST_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pelk_hostkit/control_block.h"

namespace pelk_hostkit {

// How Wait polls the state byte: without pause for the first |spin| of the
// wait while the renderer has reached the block (its StateWriting: the script
// has run, the result is being placed, and is seen within a microsecond or so
// of its StateReady), but only for the first |unreached_spin| while it has
// not (it is still getting the message or running the script, maybe on this
// very core), and not again once the wait has slept; then, on Linux,
// sleeping until the renderer's wake at its last state (which gets the core
// back at once, even beside processes that spin), at most 50 microseconds
// doubling to |max_sleep| at a time, so that a renderer that does not wake
// is still seen. Elsewhere: yielding the processor between polls until
// |yield|, so that a renderer sharing this core runs at once instead of
// after a scheduler slice, then sleeping between polls, from 50
// microseconds doubling to |max_sleep|, so that a long wait costs next to
// no processor time.
struct WaitPolicy {
  std::chrono::microseconds spin{200};
  std::chrono::microseconds yield{20000};
  std::chrono::microseconds max_sleep{1000};
  // Kit 2.3; last, so that a policy written by position keeps its meaning.
  std::chrono::microseconds unreached_spin{50};
};

class EvaluationRequest {
 public:
  enum class Status {
    kPending,    // nothing to report yet (Poll only)
    kReady,      // the byte reads StateReady: the hand-off is complete
    kFailed,     // StateFailed or StateWithdrawn: no result; see error()
    kTimedOut,   // Wait's time passed first; the request stays usable
    kCancelled,  // Cancel() or Abandon() was called
  };

  // Creates a fresh zero-filled ControlBlock. Null with |error| set when it
  // cannot. |control_block_size| other than 64 is for tests only.
  static std::unique_ptr<EvaluationRequest> Create(
      std::string* error, size_t control_block_size = kControlBlockSize);

  // Abandon()s the request unless it was acknowledged, then releases the
  // result view and removes the ControlBlock.
  ~EvaluationRequest();
  EvaluationRequest(const EvaluationRequest&) = delete;
  EvaluationRequest& operator=(const EvaluationRequest&) = delete;

  // Entry 0 of the "EvaluateJavaScript" message (8-bit text).
  const std::string& control_block_name() const;

  // One look at the state byte: kReady, kFailed or kPending (kCancelled
  // once abandoned). Never blocks.
  Status Poll();
  // Polls as WaitPolicy says until kReady, kFailed, |timeout| or Cancel().
  // Call from one thread at a time.
  Status Wait(std::chrono::steady_clock::duration timeout,
              const WaitPolicy& policy = WaitPolicy());
  // Ends a Wait running on another thread (and every later one) with
  // kCancelled. Safe from any thread.
  void Cancel();

  // The renderer opened the block: the state byte was seen changed.
  bool reached() const { return reached_; }
  // The state byte when it was last read.
  uint8_t state() const { return state_; }

  // After kReady, on the thread that saw it (or after joining it):
  // a result text was handed over (false: the script's outcome was the empty
  // text, or the renderer could not place it).
  bool has_result() const { return fields_.has_result && fields_.ok(); }
  uint32_t result_length() const { return fields_.length; }
  const std::string& result_block_name() const { return fields_.block_name; }
  // The text where the renderer put it, UTF-8 (unchecked). Valid until
  // Acknowledge() or the request's end; empty without a result.
  std::string_view text();
  std::string CopyText() { return std::string(text()); }
  // Why there is no text: the renderer's failure (kFailed), or result
  // fields or a ResultBlock that could not be trusted (a name without its
  // NUL, a length beyond the ResultBlock, a ResultBlock that cannot be
  // opened, is another user's or not private, or was withdrawn before it
  // was read); empty otherwise. Complete after text().
  const std::string& error();

  // Releases the result view and the ResultBlock's name, then writes
  // |value| into the state byte, which ends the renderer's wait. False,
  // writing nothing, before kReady, after an earlier Acknowledge or
  // Abandon, or for StateReady itself (which would not end the wait).
  bool Acknowledge(uint8_t value = 0);
  std::optional<uint8_t> acknowledged() const { return acknowledged_; }

  // Gives the request up at whatever point the renderer has got to: writes
  // StateAbandoned (an atomic exchange), then removes the ResultBlock that
  // the fields name if the renderer had got as far as naming one. On the
  // thread that waits (or after joining it). False after Acknowledge or an
  // earlier Abandon.
  bool Abandon();
  // The state byte that Abandon replaced.
  std::optional<uint8_t> abandoned() const { return abandoned_; }
  // Abandon found the byte changed since the last look: after a time-out,
  // the renderer got to the request late (one that never came leaves it as
  // it was).
  bool late() const { return abandoned_ && *abandoned_ != state_; }

 private:
  friend class Evaluator;

  explicit EvaluationRequest(std::unique_ptr<ControlBlock> block);
  bool Look();
  // Sleeps while the state byte reads as last seen, as Wait does after its
  // spin, for about |nap| at most. False at once where that cannot be done
  // (see WaitPolicy).
  bool SleepWhileUnchanged(std::chrono::microseconds nap);
  Status Outcome() const;
  void MapText();
  void WakeWaiters();

  std::unique_ptr<ControlBlock> block_;
  std::atomic<bool> cancelled_{false};
  bool reached_ = false;
  bool ready_ = false;
  bool failed_ = false;
  uint8_t state_ = 0;
  ResultRead fields_;
  bool mapped_ = false;
  std::unique_ptr<MappedResult> text_;
  bool result_name_removed_ = false;  // by mapping the text
  std::optional<uint8_t> acknowledged_;
  std::optional<uint8_t> abandoned_;
};

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_EVALUATION_REQUEST_H_
