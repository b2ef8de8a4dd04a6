// The process's one Duktape heap, made on first use by the renderer's main
// thread and kept until the process ends, so that script values the
// application still holds can always be let go safely.
//
// Every document gets a Duktape thread with a global environment of its own
// (duk_push_thread_new_globalenv): a fresh global object and fresh built-ins,
// while all documents share one heap, so that values pass between them and
// compare as in one V8 isolate.
//
// What the application holds of the heap (a context's thread and global, and
// every wrapped object) stays reachable through the heap stash: one record
// per context, {t: thread, g: global, v: {id: value}}. A wrapped value drops
// its entry when it dies; a released context drops its whole record.
#ifndef CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_RUNTIME_H_
#define CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_RUNTIME_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "duktape.h"

namespace cefsim {

class DuktapeContextImpl;

// Heap stash entry with the heap's own, untouched Date.prototype.getTime.
inline constexpr char kDateGetTimeKey[] = "getTime";
// Heap stash entry with the function that lists an object's keys as for-in
// visits them (made with the heap's own built-ins).
inline constexpr char kKeysKey[] = "keys";

class DuktapeRuntime {
 public:
  // The heap's own first thread.
  static duk_context* Heap();
  // Null when no script has been set up in this process.
  static duk_context* HeapIfStarted();
  static uint32_t NextId();

  // What runs now, innermost last: contexts entered by Enter() or by running
  // their script, and native calls made from script. Only the innermost
  // thread that runs script may be called into or worked on.
  struct Activation {
    DuktapeContextImpl* context;
    bool entered;          // Enter() or a script run, not a native call
    duk_context* thread;   // the thread running script; null for Enter()
  };
  static std::vector<Activation>& Activations();
  // The thread to work on: the innermost running one, else the heap's own.
  static duk_context* WorkThread();
  // Whether |thread| runs script below the innermost running thread, where
  // it cannot take a call.
  static bool IsSuspended(duk_context* thread);
};

// An activation for the lifetime of the scope.
class ActivationScope {
 public:
  ActivationScope(DuktapeContextImpl* context, bool entered,
                  duk_context* thread);
  ~ActivationScope();
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;
};

// Duktape keeps text as (extended) UTF-8 of single UTF-16 units, as CESU-8
// does, so unpaired surrogates and U+0000 survive. Four-byte sequences (code
// points above U+FFFF that came in as UTF-8 source) read back as a pair.
std::string ToDuktapeBytes(std::u16string_view text);
std::u16string FromDuktapeBytes(std::string_view bytes);

void PushText(duk_context* ctx, std::u16string_view text);
// The text of the string at |index|; empty for anything else.
std::u16string GetText(duk_context* ctx, duk_idx_t index);

// The stash record of context |context_id| pushed onto |ctx|; false with
// nothing pushed when the context's record is gone.
bool PushContextRecord(duk_context* ctx, uint32_t context_id);
// Makes a thread with a fresh global environment and its record; returns
// the thread.
duk_context* CreateContextRecord(duk_context* ctx, uint32_t context_id);
// Drops what the record keeps; the thread itself stays when |keep_thread|.
void DropContextRecord(duk_context* ctx, uint32_t context_id,
                       bool keep_thread);
// Pushes a new Date of context |context_id| (its own Date, whatever the page
// did to its global) for |ms|; undefined when the context's record is gone.
void PushContextDate(duk_context* ctx, uint32_t context_id, double ms);

// An exception that a call made through CEF caught and is to throw on into
// the calling script (SetRethrowExceptions): taken from the top of |ctx|,
// then pushed back by the native call that returns to that script.
void SetPendingThrow(duk_context* ctx);
// Pushes the pending exception and returns true, or returns false.
bool TakePendingThrow(duk_context* ctx);

// Keeps the value at |index| reachable under a new id in the context's
// record; 0 when the record is gone.
uint32_t StashValue(duk_context* ctx, duk_idx_t index, uint32_t context_id);
// Pushes a stashed value (undefined when gone).
void PushStashedValue(duk_context* ctx, uint32_t context_id, uint32_t id);
void DropStashedValue(duk_context* ctx, uint32_t context_id, uint32_t id);

// Runs |f|(ctx) under duk_safe_call with |nargs| arguments taken from the
// top and |nrets| results left there (undefined on failure). |f| may only
// call Duktape and write to trivially destructible captures: an error
// leaves it by longjmp.
template <typename F>
bool Protected(duk_context* ctx, duk_idx_t nargs, duk_idx_t nrets, F&& f) {
  using Fn = std::remove_reference_t<F>;
  return duk_safe_call(
             ctx,
             [](duk_context* c, void* data) -> duk_ret_t {
               return (*static_cast<Fn*>(data))(c);
             },
             &f, nargs, nrets) == DUK_EXEC_SUCCESS;
}

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_DUKTAPE_DUKTAPE_RUNTIME_H_
