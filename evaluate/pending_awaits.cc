/*
 * Tracks unsettled awaits grouped by script context and lets one outcome at most leave for each.
 * Add links an await to its list, Claim marks it settled and unlinks it through Remove, and
 * HandOff then sends the text. ReleaseContext does the same for a whole context at once. The list
 * and its awaits point at each other, so both sides change together.
 */
#include "evaluate/pending_awaits.h"

#include <pelk_hostkit/wire_format.h>

#include "evaluate/await_hand_off.h"
#include "evaluate/await_outcome.h"

namespace pelk {

bool PendingAwait::Claim() {
  if (settled_)
    return false;
  settled_ = true;
  // Null when the value settled without ever being added.
  if (list_)
    list_->Remove(this);
  return true;
}

// Does not check settled_ itself: callers Claim first.
void PendingAwait::HandOff(const JsonText& text) {
  if (frame_ && frame_->IsValid())
    HandOffAwaitOutcome(frame_, id_, text);
  // Nothing more goes from this request.
  frame_ = nullptr;
}

PendingAwaits& PendingAwaits::OfThisProcess() {
  // Never destroyed: it may hold CEF objects, which must not be released
  // after CEF is gone.
  static PendingAwaits* awaits = new PendingAwaits();
  return *awaits;
}

void PendingAwaits::Add(CefRefPtr<CefV8Context> context,
                        CefRefPtr<PendingAwait> await) {
  // A second Add would leave a stale entry, since Remove erases one only.
  if (!context || !await || await->settled_ || await->list_)
    return;
  await->list_ = this;
  for (ContextAwaits& entry : contexts_) {
    if (entry.context->IsSame(context)) {
      entry.awaits.push_back(await);
      return;
    }
  }
  contexts_.push_back({context, {await}});
}

void PendingAwaits::Remove(PendingAwait* await) {
  await->list_ = nullptr;
  for (size_t c = 0; c < contexts_.size(); ++c) {
    std::vector<CefRefPtr<PendingAwait>>& awaits = contexts_[c].awaits;
    for (size_t a = 0; a < awaits.size(); ++a) {
      if (awaits[a].get() != await)
        continue;
      // The caller holds |await|: it outlives this erase.
      awaits[a] = awaits.back();
      // Order is not kept: removing a from {a, b, c} leaves {c, b}.
      awaits.pop_back();
      if (awaits.empty()) {
        contexts_[c] = std::move(contexts_.back());
        contexts_.pop_back();
      }
      return;
    }
  }
}

void PendingAwaits::ReleaseContext(CefRefPtr<CefV8Context> context) {
  if (!context)
    return;
  for (size_t c = 0; c < contexts_.size(); ++c) {
    if (!contexts_[c].context->IsSame(context))
      continue;
    // Detached before any hand-off, so the loop below never walks a list that is changing.
    std::vector<CefRefPtr<PendingAwait>> awaits =
        std::move(contexts_[c].awaits);
    contexts_[c] = std::move(contexts_.back());
    contexts_.pop_back();
    if (awaits.empty())
      return;
    const std::unique_ptr<JsonText> text =
        ErrorOutcome(pelk_wire::kAwaitErrorContextReleased,
                     "the document went away before the value settled");
    for (const CefRefPtr<PendingAwait>& await : awaits) {
      // With no list, Claim skips a search for an entry already gone.
      await->list_ = nullptr;
      if (await->Claim())
        await->HandOff(*text);
    }
    return;
  }
}

size_t PendingAwaits::await_count() const {
  size_t count = 0;
  for (const ContextAwaits& entry : contexts_)
    count += entry.awaits.size();
  return count;
}

}  // namespace pelk
