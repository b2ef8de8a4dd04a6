// The awaited evaluations whose Promise or thenable has not settled yet,
// each kept with the script context it belongs to, so that a document that
// goes away can tell its host.
#ifndef PELK_EVALUATE_PENDING_AWAITS_H_
#define PELK_EVALUATE_PENDING_AWAITS_H_

#include <memory>
#include <vector>

#include "include/cef_frame.h"
#include "include/cef_v8.h"
#include "text/json_text.h"

namespace pelk {

class PendingAwaits;

// One request waiting for its outcome. The functions given to then() hold
// it; it holds the frame to answer from, never the context.
class PendingAwait : public CefBaseRefCounted {
 public:
  PendingAwait(CefRefPtr<CefFrame> frame, const CefString& id)
      : frame_(frame), id_(id) {}
  PendingAwait(const PendingAwait&) = delete;
  PendingAwait& operator=(const PendingAwait&) = delete;

  // The first call wins and takes the request out of its list; every later
  // one returns false. Claim before reading the outcome: reading runs page
  // script, which may reach the other function.
  bool Claim();
  // Sends |text| from the frame, when it is still there.
  void HandOff(const JsonText& text);

  bool settled() const { return settled_; }

 private:
  friend class PendingAwaits;
  ~PendingAwait() override = default;

  CefRefPtr<CefFrame> frame_;
  CefString id_;
  bool settled_ = false;
  PendingAwaits* list_ = nullptr;

  IMPLEMENT_REFCOUNTING(PendingAwait);
};

class PendingAwaits {
 public:
  PendingAwaits() = default;
  PendingAwaits(const PendingAwaits&) = delete;
  PendingAwaits& operator=(const PendingAwaits&) = delete;

  // The renderer's own list (its main thread only).
  static PendingAwaits& OfThisProcess();

  // |await| belongs to |context| until it settles or the context goes.
  void Add(CefRefPtr<CefV8Context> context, CefRefPtr<PendingAwait> await);
  // Every request of |context| (compared with IsSame), claimed, each with
  // the error "context_released" handed off; the context is let go.
  void ReleaseContext(CefRefPtr<CefV8Context> context);

  size_t context_count() const { return contexts_.size(); }
  size_t await_count() const;

 private:
  friend class PendingAwait;
  struct ContextAwaits {
    CefRefPtr<CefV8Context> context;
    std::vector<CefRefPtr<PendingAwait>> awaits;
  };
  void Remove(PendingAwait* await);

  std::vector<ContextAwaits> contexts_;
};

}  // namespace pelk

#endif  // PELK_EVALUATE_PENDING_AWAITS_H_
