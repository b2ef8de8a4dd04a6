/*
 * Queues script jobs and runs them, oldest first, once no scope is open. The functions sit in
 * Duktape's heap stash, where the garbage collector can't reclaim them, and their context ids in a
 * C++ deque. Enqueue adds to both and Run takes from both, so the two have to change together.
 */
#include "cefsim/runtime/duktape/duktape_job_queue.h"

#include <deque>
#include <string>

#include "cefsim/runtime/duktape/duktape_context_impl.h"
#include "cefsim/runtime/duktape/duktape_runtime.h"

namespace cefsim {
namespace {

// Heap stash entry holding the queued functions by number; their contexts'
// ids are kept here, in the same order.
constexpr char kJobsKey[] = "jobs";

struct Queue {
  std::deque<uint32_t> contexts;
  uint32_t head = 0;  // number of the oldest job
  int depth = 0;      // open scopes
  bool running = false;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

// Pushes the heap stash's job table, made on first use.
void PushJobs(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  // A missing entry still pushes undefined, which is popped before the new table is made.
  if (!duk_get_prop_string(ctx, -1, kJobsKey)) {
    duk_pop(ctx);
    duk_push_object(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, kJobsKey);
  }
  duk_remove(ctx, -2);
}

duk_ret_t Enqueue(duk_context* ctx) {
  // A value that can't be called is ignored without an error.
  if (!duk_is_function(ctx, 0))
    return 0;
  Queue& queue = TheQueue();
  // Numbers continue from the oldest job: with |head| at 5 and two jobs waiting, the new one gets
  // 7.
  const uint32_t number =
      queue.head + static_cast<uint32_t>(queue.contexts.size());
  PushJobs(ctx);
  duk_dup(ctx, 0);
  duk_put_prop_index(ctx, -2, number);
  queue.contexts.push_back(CurrentFunctionTag(ctx, kContextIdKey));
  return 0;
}

}  // namespace

void DuktapeJobQueue::PushEnqueue(duk_context* ctx, uint32_t context_id) {
  duk_push_c_function(ctx, &Enqueue, 1);
  duk_push_number(ctx, context_id);
  duk_put_prop_string(ctx, -2, kContextIdKey);
}

void DuktapeJobQueue::OpenScope() { ++TheQueue().depth; }

void DuktapeJobQueue::CloseScope() {
  // Only the outermost scope starts the jobs; an inner one just lowers the depth.
  if (--TheQueue().depth == 0)
    Run();
}

void DuktapeJobQueue::Run() {
  Queue& queue = TheQueue();
  // |running| stops a nested call from a job's own script. Jobs queued meanwhile are picked up by
  // the loop already under way.
  if (queue.depth > 0 || queue.running || !DuktapeRuntime::HeapIfStarted())
    return;
  queue.running = true;
  while (!queue.contexts.empty()) {
    const uint32_t number = queue.head++;
    const uint32_t context_id = queue.contexts.front();
    queue.contexts.pop_front();
    duk_context* heap = DuktapeRuntime::Heap();
    PushJobs(heap);
    duk_get_prop_index(heap, -1, number);
    // The stack still holds the function, so it outlives its table entry until the call.
    duk_del_prop_index(heap, -2, number);
    duk_remove(heap, -2);
    DuktapeContextImpl* context = DuktapeContextImpl::FromId(context_id);
    if (!context || !context->IsValid()) {
      // A job whose context is gone is dropped without running.
      duk_pop(heap);
      continue;
    }
    // Keeps the context through whatever the job does to its document.
    CefRefPtr<DuktapeContextImpl> keep(context);
    duk_context* thread = context->thread();
    duk_xmove_top(thread, heap, 1);
    std::u16string error;
    {
      ActivationScope scope(context, true, thread);
      if (duk_pcall(thread, 0) != DUK_EXEC_SUCCESS) {
        duk_size_t length = 0;
        const char* text = duk_safe_to_lstring(thread, -1, &length);
        error = u"Uncaught " + FromDuktapeBytes(std::string_view(text, length));
      }
      duk_pop(thread);
    }
    // Reported after the activation has ended. The loop then goes on, so one failing job does not
    // hold up the rest.
    if (!error.empty())
      context->ReportCaught(error);
  }
  queue.running = false;
}

}  // namespace cefsim
