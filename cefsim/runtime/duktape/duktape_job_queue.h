// The heap's one job queue, Duktape's stand-in for V8's microtask queue:
// promise reactions of every context, first in, first out. It runs where
// V8 runs its microtasks: when the outermost microtask scope closes (Enter
// and Exit, a script run, a call made through CEF), and between tasks.
#ifndef CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_JOB_QUEUE_H_
#define CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_JOB_QUEUE_H_

#include <cstdint>

#include "duktape.h"

namespace cefsim {

class DuktapeJobQueue {
 public:
  // Pushes the function through which context |context_id|'s script
  // queues a job: enqueue(fn) runs fn later, in that context.
  static void PushEnqueue(duk_context* ctx, uint32_t context_id);

  static void OpenScope();
  // Runs the queue when this was the outermost scope.
  static void CloseScope();
  // Runs every job, those queued meanwhile included, unless a scope is
  // open or the queue runs already. Jobs of contexts that have gone are
  // dropped.
  static void Run();
};

// A microtask scope for the lifetime of the object.
class MicrotaskScope {
 public:
  MicrotaskScope() { DuktapeJobQueue::OpenScope(); }
  ~MicrotaskScope() { DuktapeJobQueue::CloseScope(); }
  MicrotaskScope(const MicrotaskScope&) = delete;
  MicrotaskScope& operator=(const MicrotaskScope&) = delete;
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_JOB_QUEUE_H_
