/*
 * Gives a context its promises: a script builds the constructor and its methods, and native calls
 * make, recognise and settle such promises from outside. A promise's state sits in a record hung
 * on it under the hidden key. On a pending record then adds a reaction, on a settled one it queues
 * the reaction at once, and settling a record queues the reactions gathered so far; handlers are
 * therefore called only from queued jobs. Install needs the context's record to exist and must
 * come before PushNew, which finds the script's create call there, while IsPromise and Settle go
 * through the promise itself.
 */
#include "cefsim/runtime/duktape/duktape_promise.h"

#include "cefsim/runtime/duktape/duktape_context_impl.h"
#include "cefsim/runtime/duktape/duktape_job_queue.h"
#include "cefsim/runtime/duktape/duktape_runtime.h"

namespace cefsim {
namespace {

// Where a promise keeps its state: a hidden key, which script can neither
// see nor make, so that only real promises pass as promises.
constexpr char kStateKey[] = DUK_HIDDEN_SYMBOL("PelkPromise");
// The context record's entry with the script's internal calls.
constexpr char kInternalsKey[] = "p";

// Called with the global object, the job queue's enqueue function and the
// state key; defines Promise and returns its internal calls.
constexpr char16_t kPromiseScript[] = uR"JS((function (global, enqueue, STATE) {
  'use strict';
  var PENDING = 0, FULFILLED = 1, REJECTED = 2;
  var hasSymbol = typeof Symbol === 'function';

  function isObject(x) {
    return (typeof x === 'object' && x !== null) || typeof x === 'function';
  }
  function recordOf(x) {
    if (!isObject(x)) return undefined;
    var record = x[STATE];
    return record !== undefined && record.promise === x ? record : undefined;
  }
  function hide(object, name, value) {
    Object.defineProperty(object, name, {value: value, writable: true,
                                         enumerable: false, configurable: true});
  }
  function describe(x) {
    return isObject(x) ? (typeof x === 'function' ? 'function' : 'object')
                       : String(x);
  }

  function trigger(reaction, state, value) {
    enqueue(function () {
      var handler = state === FULFILLED ? reaction.onFulfilled
                                        : reaction.onRejected;
      var capability = reaction.capability;
      if (handler === undefined) {
        if (state === FULFILLED) capability.resolve(value);
        else capability.reject(value);
        return;
      }
      var result;
      try {
        result = handler(value);
      } catch (e) {
        capability.reject(e);
        return;
      }
      capability.resolve(result);
    });
  }
  function settle(record, state, value) {
    var reactions = record.reactions;
    record.state = state;
    record.value = value;
    record.reactions = undefined;
    for (var i = 0; i < reactions.length; ++i)
      trigger(reactions[i], state, value);
  }
  function resolvingFunctions(record) {
    var done = false;
    function resolve(resolution) {
      if (done) return;
      done = true;
      if (resolution === record.promise) {
        settle(record, REJECTED,
               new TypeError('Chaining cycle detected for promise #<Promise>'));
        return;
      }
      if (!isObject(resolution)) {
        settle(record, FULFILLED, resolution);
        return;
      }
      var then;
      try {
        then = resolution.then;
      } catch (e) {
        settle(record, REJECTED, e);
        return;
      }
      if (typeof then !== 'function') {
        settle(record, FULFILLED, resolution);
        return;
      }
      // Adopting a thenable is a job of its own.
      enqueue(function () {
        var fns = resolvingFunctions(record);
        try {
          then.call(resolution, fns.resolve, fns.reject);
        } catch (e) {
          fns.reject(e);
        }
      });
    }
    function reject(reason) {
      if (done) return;
      done = true;
      settle(record, REJECTED, reason);
    }
    return {resolve: resolve, reject: reject};
  }
  // Settling from outside script, as V8's resolver does: only while
  // pending.
  function settleFromOutside(isReject, value) {
    if (this.state !== PENDING) return;
    var fns = resolvingFunctions(this);
    if (isReject) fns.reject(value); else fns.resolve(value);
  }
  function newRecord(promise) {
    var record = {promise: promise, state: PENDING, value: undefined,
                  reactions: [], settle: settleFromOutside};
    Object.defineProperty(promise, STATE, {value: record});
    return record;
  }

  function Promise(executor) {
    if (!(this instanceof Promise) || this[STATE] !== undefined)
      throw new TypeError("Promise constructor cannot be invoked without 'new'");
    if (typeof executor !== 'function')
      throw new TypeError('Promise resolver ' + describe(executor) +
                          ' is not a function');
    var fns = resolvingFunctions(newRecord(this));
    try {
      executor(fns.resolve, fns.reject);
    } catch (e) {
      fns.reject(e);
    }
  }

  function newCapability(C) {
    if (C === Promise) {
      var promise = Object.create(Promise.prototype);
      var fns = resolvingFunctions(newRecord(promise));
      return {promise: promise, resolve: fns.resolve, reject: fns.reject};
    }
    if (typeof C !== 'function')
      throw new TypeError(describe(C) + ' is not a constructor');
    var capability = {promise: undefined, resolve: undefined,
                      reject: undefined};
    capability.promise = new C(function (resolve, reject) {
      if (capability.resolve !== undefined || capability.reject !== undefined)
        throw new TypeError('Promise executor has already been invoked with' +
                            ' non-undefined arguments');
      capability.resolve = resolve;
      capability.reject = reject;
    });
    if (typeof capability.resolve !== 'function' ||
        typeof capability.reject !== 'function')
      throw new TypeError('Promise resolve or reject function is not callable');
    return capability;
  }
  function speciesConstructor(promise) {
    var C = promise.constructor;
    if (C === undefined) return Promise;
    if (!isObject(C)) throw new TypeError('The .constructor is not an object');
    if (hasSymbol && Symbol.species !== undefined) {
      var S = C[Symbol.species];
      if (S === undefined || S === null) return Promise;
      return S;
    }
    return C;
  }
  function promiseResolve(C, x) {
    var record = recordOf(x);
    if (record !== undefined && x.constructor === C) return x;
    var capability = newCapability(C);
    capability.resolve(x);
    return capability.promise;
  }
  function performThen(record, onFulfilled, onRejected, capability) {
    var reaction = {
      onFulfilled: typeof onFulfilled === 'function' ? onFulfilled : undefined,
      onRejected: typeof onRejected === 'function' ? onRejected : undefined,
      capability: capability
    };
    if (record.state === PENDING) record.reactions.push(reaction);
    else trigger(reaction, record.state, record.value);
  }

  // The items of an iterable: through its iterator where there is one,
  // else as an array-like (Duktape's arrays and strings).
  function listOf(iterable) {
    if (iterable === undefined || iterable === null)
      throw new TypeError(String(iterable) + ' is not iterable');
    var items = [];
    var iteratorOf = hasSymbol && Symbol.iterator !== undefined
                         ? Object(iterable)[Symbol.iterator] : undefined;
    if (typeof iteratorOf === 'function') {
      var iterator = iteratorOf.call(iterable);
      for (var step = iterator.next(); !step.done; step = iterator.next())
        items.push(step.value);
      return items;
    }
    if (typeof iterable !== 'string' &&
        (!isObject(iterable) || typeof iterable.length !== 'number'))
      throw new TypeError(describe(iterable) + ' is not iterable');
    for (var i = 0; i < iterable.length; ++i) items.push(iterable[i]);
    return items;
  }
  function resolverOf(C) {
    var resolve = C.resolve;
    if (typeof resolve !== 'function')
      throw new TypeError('Promise resolve is not a function');
    return resolve;
  }
  // all and allSettled: one slot per item, resolved when every item is.
  function combine(C, iterable, onFulfilled, onRejected) {
    var capability = newCapability(C);
    try {
      var items = listOf(iterable);
      var resolve = resolverOf(C);
      var values = [];
      var remaining = 1;
      var each = function (index) {
        var called = false;
        values.push(undefined);
        ++remaining;
        function slot(make) {
          return function (x) {
            if (called) return;
            called = true;
            values[index] = make(x);
            if (--remaining === 0) capability.resolve(values);
          };
        }
        resolve.call(C, items[index]).then(
            slot(onFulfilled),
            onRejected === undefined ? capability.reject : slot(onRejected));
      };
      for (var i = 0; i < items.length; ++i) each(i);
      if (--remaining === 0) capability.resolve(values);
    } catch (e) {
      capability.reject(e);
    }
    return capability.promise;
  }

  function method(object, name, fn) { hide(object, name, fn); }
  var proto = Promise.prototype;
  method(proto, 'then', function then(onFulfilled, onRejected) {
    var record = recordOf(this);
    if (record === undefined)
      throw new TypeError('Method Promise.prototype.then called on' +
                          ' incompatible receiver ' + describe(this));
    var capability = newCapability(speciesConstructor(this));
    performThen(record, onFulfilled, onRejected, capability);
    return capability.promise;
  });
  method(proto, 'catch', function (onRejected) {
    return this.then(undefined, onRejected);
  });
  method(proto, 'finally', function (onFinally) {
    var promise = this;
    if (!isObject(promise))
      throw new TypeError('Method Promise.prototype.finally called on' +
                          ' incompatible receiver ' + describe(promise));
    var C = speciesConstructor(promise);
    if (typeof onFinally !== 'function')
      return promise.then(onFinally, onFinally);
    return promise.then(function (value) {
      return promiseResolve(C, onFinally()).then(function () { return value; });
    }, function (reason) {
      return promiseResolve(C, onFinally()).then(function () { throw reason; });
    });
  });
  if (hasSymbol && Symbol.toStringTag !== undefined) {
    Object.defineProperty(proto, Symbol.toStringTag,
                          {value: 'Promise', configurable: true});
  }

  method(Promise, 'resolve', function resolve(x) {
    if (!isObject(this))
      throw new TypeError('PromiseResolve called on non-object');
    return promiseResolve(this, x);
  });
  method(Promise, 'reject', function reject(r) {
    var capability = newCapability(this);
    capability.reject(r);
    return capability.promise;
  });
  method(Promise, 'all', function all(iterable) {
    return combine(this, iterable, function (v) { return v; }, undefined);
  });
  method(Promise, 'allSettled', function allSettled(iterable) {
    return combine(this, iterable, function (v) {
      return {status: 'fulfilled', value: v};
    }, function (r) {
      return {status: 'rejected', reason: r};
    });
  });
  method(Promise, 'race', function race(iterable) {
    var C = this;
    var capability = newCapability(C);
    try {
      var items = listOf(iterable);
      var resolve = resolverOf(C);
      for (var i = 0; i < items.length; ++i)
        resolve.call(C, items[i]).then(capability.resolve, capability.reject);
    } catch (e) {
      capability.reject(e);
    }
    return capability.promise;
  });
  if (hasSymbol && Symbol.species !== undefined) {
    Object.defineProperty(Promise, Symbol.species, {
      get: function () { return this; }, configurable: true});
  }
  hide(global, 'Promise', Promise);

  return {
    create: function () { return newCapability(Promise).promise; }
  };
}))JS";

}  // namespace

// Works in two stages on the context's own thread, so that the script's TypeError and Object are
// that context's built-ins. The first stage yields the function that the source consists of; the
// second calls it, which defines Promise and returns the object holding create. An error at either
// stage is caught and ends as false.
bool DuktapePromise::Install(duk_context* thread, uint32_t context_id) {
  // The paths below leave different things behind (an error, the internals, or the internals and
  // the record), so the height is noted here and restored once at the end.
  const duk_idx_t top = duk_get_top(thread);
  // The compile call takes this file name from the top of the stack and puts the compiled program,
  // or the error, in its place.
  PushText(thread, u"cefsim:promise");
  // The source is one parenthesised function expression, so running the program defines nothing
  // yet: its result is that function, left on top. The bytes live in a temporary that lasts until
  // this whole expression ends, which covers the compile.
  bool ok = duk_pcompile_string_filename(
                thread, 0, ToDuktapeBytes(kPromiseScript).c_str()) == 0 &&
            duk_pcall(thread, 0) == 0;
  if (ok) {
    // The three pushes follow the script's parameters: global, enqueue, STATE.
    duk_push_global_object(thread);
    // The script's closures hold this function. When a pending promise is settled from outside,
    // its reactions are queued through the enqueue of the context that made it, whichever context
    // settles it.
    DuktapeJobQueue::PushEnqueue(thread, context_id);
    // The key is the same string in every context, so then in one context accepts a promise made
    // in another.
    duk_push_string(thread, kStateKey);
    // Runs the body that defines the methods. In combine, which serves all and allSettled,
    // remaining starts at 1 so that a then calling back at once cannot finish the list early: two
    // items raise it to 3, the end of the loop lowers it to 2, and the two slots bring it to 0,
    // which resolves with the values. An empty list goes straight from 1 to 0 and resolves with an
    // empty array.
    ok = duk_pcall(thread, 3) == 0 && PushContextRecord(thread, context_id);
    if (ok) {
      // The internals object lies under the record. It is copied because the put consumes the
      // value on top.
      duk_dup(thread, -2);
      // Held by the record, create stays reachable as long as the record does, and PushNew finds
      // it even after the page has replaced its global Promise.
      duk_put_prop_string(thread, -2, kInternalsKey);
    }
  }
  duk_set_top(thread, top);
  return ok;
}

// The proof is a hidden record that names this very object, the same test as recordOf makes in the
// script. A plain object with a then method does not pass.
bool DuktapePromise::IsPromise(duk_context* ctx, duk_idx_t index) {
  // Turns primitives away first, as a property lookup on undefined or null would throw.
  if (!duk_is_object(ctx, index))
    return false;
  // Protected consumes its argument, so it gets a copy and the caller's value stays in place.
  duk_dup(ctx, index);
  bool is_promise = false;
  // An error during the lookups is caught here and leaves is_promise false.
  Protected(ctx, 1, 1, [&is_promise](duk_context* c) -> duk_ret_t {
    duk_get_prop_string(c, -1, kStateKey);
    if (duk_is_object(c, -1)) {
      duk_get_prop_string(c, -1, "promise");
      // Compares the record's promise (-1) with the value asked about (-3). The lookup follows the
      // prototype chain, so Object.create(promise) finds a record too, but that record names the
      // parent and the comparison fails.
      is_promise = duk_strict_equals(c, -1, -3);
    }
    // With nothing returned, Duktape fills the one result slot with undefined; the pop below
    // clears that slot after success and failure alike.
    return 0;
  });
  duk_pop(ctx);
  return is_promise;
}

// The stack grows by exactly one value on every path. The script's create makes a pending promise
// without an executor and hands out only the promise, not its resolving functions, so native code
// settles it through Settle.
void DuktapePromise::PushNew(duk_context* ctx, uint32_t context_id) {
  // A failed lookup pushes nothing, so undefined has to be pushed to keep the count.
  if (!PushContextRecord(ctx, context_id)) {
    duk_push_undefined(ctx);
    return;
  }
  Protected(ctx, 1, 1, [](duk_context* c) -> duk_ret_t {
    duk_get_prop_string(c, -1, kInternalsKey);
    duk_get_prop_string(c, -1, "create");
    // create belongs to the context's script, so the promise gets that context's prototype
    // whichever thread makes the call.
    duk_call(c, 0);
    return 1;
  });
}

// Leaves the rules of resolving to the script. With the value 5 a pending record goes from state 0
// to 1, or to 2 when reject is true. An object whose then is callable settles nothing yet: a job
// is queued to call that then, and the state stays 0 until it answers.
bool DuktapePromise::Settle(duk_context* ctx, duk_idx_t promise,
                            bool reject) {
  // Made absolute before the stack grows: with five values -2 means slot 3, but after the copy
  // below it would mean the value to settle with.
  promise = duk_normalize_index(ctx, promise);
  duk_dup(ctx, promise);
  // Turns [value, promise] into [promise, value]. The call takes both, so the value leaves the
  // caller's stack whatever the outcome.
  duk_swap_top(ctx, -2);
  // [promise, value] in, one value out: undefined, or the error.
  const bool ok = Protected(ctx, 2, 1, [reject](duk_context* c) -> duk_ret_t {
    // A value without a record gives undefined here; calling settle on that throws, and this is
    // the error the caller receives.
    duk_get_prop_string(c, -2, kStateKey);
    duk_push_string(c, "settle");
    // settleFromOutside expects the flag first and the value second.
    duk_push_boolean(c, reject);
    duk_dup(c, -4);  // the value
    // Under the two arguments lie the name and the record, hence -4. The record is passed as this,
    // where settleFromOutside reads the state.
    duk_call_prop(c, -4, 2);
    return 0;
  });
  // On success the undefined result goes too, leaving the stack one value shorter; on failure the
  // error stands where the value was.
  if (ok)
    duk_pop(ctx);
  return ok;
}

}  // namespace cefsim
