// executeInPelkAsync: each call's Promise, pending per document until the
// host's reply settles it or the document goes away.
#ifndef PELK_BRIDGE_ASYNC_CALLS_H_
#define PELK_BRIDGE_ASYNC_CALLS_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

namespace pelk {

// True when this renderer's command line turns the async call on.
bool AsyncCallsEnabled();

// Hands a reply to the pending calls of |frame|'s document; true when
// |message| was one (whether or not it settled anything).
bool HandleAsyncReply(CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefProcessMessage> message);

// Drops |context|'s pending calls: their Promises never settle.
void ReleaseAsyncCalls(CefRefPtr<CefFrame> frame,
                       CefRefPtr<CefV8Context> context);

// The renderer's pending calls, on its main thread (where CEF runs every
// script callback and message).
class AsyncCalls {
 public:
  static AsyncCalls& Get();

  AsyncCalls() = default;
  AsyncCalls(const AsyncCalls&) = delete;
  AsyncCalls& operator=(const AsyncCalls&) = delete;

  // Makes |context| (of |frame|, entered) a document that may call: keeps,
  // before any page script runs, what a failed call rejects with.
  void AddContext(CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context);

  // One executeInPelkAsync(...) call in the current context: its Promise,
  // or null when none could be made.
  CefRefPtr<CefV8Value> Call(const CefV8ValueList& arguments);

  // See HandleAsyncReply and ReleaseAsyncCalls.
  bool HandleReply(CefRefPtr<CefFrame> frame,
                   CefRefPtr<CefProcessMessage> message);
  void Release(CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context);

  // How many calls of |context| are pending (0 for an unknown one).
  size_t PendingCount(CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefV8Context> context);

 private:
  struct Document {
    CefRefPtr<CefV8Context> context;
    // Makes the thenable that rejects with an Error, TypeError or
    // RangeError, taken from the context before its page could replace them.
    CefRefPtr<CefV8Value> make_error;
    std::unordered_map<int32_t, CefRefPtr<CefV8Value>> pending;
  };

  Document* Find(int64_t frame_id, CefRefPtr<CefV8Context> context);
  Document& FindOrAdd(int64_t frame_id, CefRefPtr<CefV8Context> context);
  // An id above 0 that no pending call of this renderer has.
  int32_t NextId();
  bool IdPending(int32_t id) const;
  // The constructors that make_error knows, by its numbers.
  enum class ErrorKind { kError = 0, kTypeError = 1, kRangeError = 2 };

  // Rejects |promise| when |document| has as many calls pending as it may.
  bool RejectIfFull(const Document& document, CefRefPtr<CefV8Value> promise);
  // Rejects |promise| with an error of |kind| made by |make_error|; without
  // it, with the Error that RejectPromise makes.
  static void Reject(CefRefPtr<CefV8Value> make_error,
                     CefRefPtr<CefV8Value> promise,
                     ErrorKind kind,
                     const CefString& message);

  // Documents by frame: a frame has one document at a time, but its next
  // one may be created before the last is released.
  std::unordered_map<int64_t, std::vector<Document>> frames_;
  int32_t next_id_ = 1;
  bool ids_wrapped_ = false;
};

}  // namespace pelk

#endif  // PELK_BRIDGE_ASYNC_CALLS_H_
