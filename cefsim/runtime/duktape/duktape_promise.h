// Promises for Duktape, which has none: every context gets an ES2015
// Promise (constructor, then / catch / finally, resolve, reject, all, race,
// allSettled, thenable adoption), written in ES5 and installed when the
// context is made. Its reactions are jobs of the heap's one job queue
// (DuktapeJobQueue), which runs them where V8 runs its microtasks.
// Unhandled rejections are not reported, as Chromium reports none to the
// page's error reporting.
#ifndef CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_PROMISE_H_
#define CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_PROMISE_H_

#include <cstdint>

#include "duktape.h"

namespace cefsim {

class DuktapePromise {
 public:
  // Gives the global object of |thread| (the thread of context
  // |context_id|) a Promise, and keeps its internal calls in the
  // context's record. False when the script could not be set up.
  static bool Install(duk_context* thread, uint32_t context_id);

  // Whether the value at |index| is a promise of any context.
  static bool IsPromise(duk_context* ctx, duk_idx_t index);

  // A new pending promise of context |context_id|, pushed onto |ctx|
  // (undefined when the context has none).
  static void PushNew(duk_context* ctx, uint32_t context_id);

  // Settles the promise at |promise| with the value on top of |ctx| (popped
  // either way), through its context's own calls: a resolution adopts a
  // thenable, and a promise that is not pending stays as it is. False when
  // that threw; the error is then on top instead.
  static bool Settle(duk_context* ctx, duk_idx_t promise, bool reject);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_PROMISE_H_
