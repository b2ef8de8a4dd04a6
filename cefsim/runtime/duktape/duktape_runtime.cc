/*
 * Keeps the script heap, tracks which thread may be used, and carries text and values between
 * native code and script. What native code refers to hangs from the heap stash, since Duktape
 * frees objects that only a C++ pointer knows; each context has a record there, and stashed values
 * are reached by id through it. WorkThread chooses from the activation list, which ActivationScope
 * grows and shrinks in nesting order. The record must be created before values are stashed, and
 * once it is gone the stash calls give 0, undefined or do nothing.
 */
#include "cefsim/runtime/duktape/duktape_runtime.h"

#include <cstdio>
#include <cstdlib>

#include "cefsim/runtime/duktape/duktape_context_impl.h"

namespace cefsim {
namespace {

duk_context* g_heap = nullptr;

// Duktape requires that a fatal error handler does not return, hence the abort.
void Fatal(void*, const char* message) {
  std::fprintf(stderr, "cefsim: script engine failure: %s\n",
               message ? message : "unknown");
  std::fflush(stderr);
  std::abort();
}

// Heap stash entry of an exception to throw on.
constexpr char kPendingThrowKey[] = "throw";
// Kept beside the stash entry because the thrown value may itself be undefined.
bool g_pending_throw = false;

// For-in's keys: own then inherited, each object's indices first and
// ascending, then its other keys in order; a key seen once (enumerable or
// not) hides the same key further up.
constexpr char kKeysScript[] = R"JS((function (o) {
  var out = [], seen = Object.create(null);
  var enumerable = Object.prototype.propertyIsEnumerable;
  for (var p = Object(o); p !== null; p = Object.getPrototypeOf(p)) {
    var names = Object.getOwnPropertyNames(p), indices = [], others = [];
    for (var i = 0; i < names.length; ++i) {
      var n = names[i];
      if (String(n >>> 0) === n && n !== '4294967295') indices.push(n);
      else others.push(n);
    }
    indices.sort(function (a, b) { return a - b; });
    names = indices.concat(others);
    for (i = 0; i < names.length; ++i) {
      var k = names[i];
      if (k in seen) continue;
      seen[k] = true;
      if (enumerable.call(p, k)) out.push(k);
    }
  }
  return out;
}))JS";

// Context 7 gets the key c7; the digits keep it apart from the stash's getTime, keys and throw
// entries.
std::string RecordKey(uint32_t context_id) {
  return "c" + std::to_string(context_id);
}

// U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D and lower ten bits 0x200 give D83D DE00. A
// lone surrogate passes through unchanged.
void AppendUnit(std::u16string* out, uint32_t code_point) {
  if (code_point > 0xFFFF && code_point <= 0x10FFFF) {
    code_point -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  } else if (code_point > 0x10FFFF) {
    out->push_back(u'\uFFFD');
  } else {
    out->push_back(static_cast<char16_t>(code_point));
  }
}

}  // namespace

duk_context* DuktapeRuntime::Heap() {
  if (g_heap)
    return g_heap;
  g_heap = duk_create_heap(nullptr, nullptr, nullptr, nullptr, &Fatal);
  // The heap's own thread never runs a page's script, so its built-ins
  // stay as they came.
  duk_push_heap_stash(g_heap);
  duk_get_global_string(g_heap, "Date");
  duk_get_prop_string(g_heap, -1, "prototype");
  duk_get_prop_string(g_heap, -1, "getTime");
  // Index -4 is the stash, below Date, its prototype and getTime.
  duk_put_prop_string(g_heap, -4, kDateGetTimeKey);
  duk_pop_3(g_heap);
  duk_push_heap_stash(g_heap);
  duk_push_string(g_heap, "cefsim:keys");
  // Running the program yields the keys function itself. For own keys b, 10 and 2 that function
  // lists 2, 10, b: indices sort as numbers, and a key such as 01 is no index because it does not
  // read back as the same text.
  if (duk_pcompile_string_filename(g_heap, 0, kKeysScript) != 0 ||
      duk_pcall(g_heap, 0) != 0)
    Fatal(nullptr, "the keys function does not compile");
  duk_put_prop_string(g_heap, -2, kKeysKey);
  duk_pop(g_heap);
  return g_heap;
}

duk_context* DuktapeRuntime::HeapIfStarted() { return g_heap; }

// Counting starts at 1, which leaves 0 to mean no value in the stash calls.
uint32_t DuktapeRuntime::NextId() {
  static uint32_t next = 0;
  return ++next;
}

std::vector<DuktapeRuntime::Activation>& DuktapeRuntime::Activations() {
  static std::vector<Activation> activations;
  return activations;
}

// Searches from the innermost activation outwards. If one context's script led to a second
// context's script, which then entered the first again, the first one's thread is suspended, so
// its entry is passed over and the second one's thread is returned.
duk_context* DuktapeRuntime::WorkThread() {
  const auto& activations = Activations();
  for (auto it = activations.rbegin(); it != activations.rend(); ++it) {
    if (it->thread)
      return it->thread;
    // An entered context whose script is not running: its own thread, so
    // that what is made or called there gets that document's built-ins (an
    // Error or an Array of its own realm), as V8 works in the entered one.
    if (it->entered && it->context && it->context->IsValid() &&
        !IsSuspended(it->context->thread()))
      return it->context->thread();
  }
  return Heap();
}

bool DuktapeRuntime::IsSuspended(duk_context* thread) {
  const auto& activations = Activations();
  duk_context* innermost = nullptr;
  for (auto it = activations.rbegin(); it != activations.rend(); ++it) {
    if (!it->thread)
      continue;
    if (!innermost)
      innermost = it->thread;
    // The innermost thread is usable even if it also appears further out, so this test comes
    // before the one for outer entries.
    if (innermost == thread)
      return false;
    if (it->thread == thread)
      return true;
  }
  return false;
}

ActivationScope::ActivationScope(DuktapeContextImpl* context, bool entered,
                                 duk_context* thread) {
  DuktapeRuntime::Activations().push_back({context, entered, thread});
}

ActivationScope::~ActivationScope() {
  // Removes the last entry, whichever it is, so scopes must end in the reverse order of their
  // making.
  DuktapeRuntime::Activations().pop_back();
}

std::string ToDuktapeBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) {
    // Each unit is encoded alone: 20AC becomes E2 82 AC, and a surrogate pair becomes two groups
    // of three bytes.
    const uint32_t u = unit;
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

std::u16string FromDuktapeBytes(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t lead = static_cast<uint8_t>(bytes[i]);
    // Duktape's extended UTF-8 allows leads up to 0xFE (7 bytes).
    int extra = lead < 0x80   ? 0
                : lead < 0xC0 ? -1
                : lead < 0xE0 ? 1
                : lead < 0xF0 ? 2
                : lead < 0xF8 ? 3
                : lead < 0xFC ? 4
                : lead < 0xFE ? 5
                : lead < 0xFF ? 6
                              : -1;
    // A bad lead or a sequence cut off by the end costs one replacement character and one byte,
    // and reading resumes at the next byte. E2 82 at the end therefore gives two replacements.
    if (extra < 0 || i + static_cast<size_t>(extra) >= bytes.size()) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    // The mask keeps the lead's payload: for E2, with two bytes to follow, it is 0x0F and leaves
    // 2.
    uint32_t code_point = extra == 0 ? lead : (lead & (0x3Fu >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const uint8_t b = static_cast<uint8_t>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      code_point = (code_point << 6) | (b & 0x3F);
    }
    if (!ok) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    AppendUnit(&out, code_point);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void PushText(duk_context* ctx, std::u16string_view text) {
  const std::string bytes = ToDuktapeBytes(text);
  // The length is passed because the text may contain U+0000.
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

std::u16string GetText(duk_context* ctx, duk_idx_t index) {
  // Duktape counts symbols as strings, so they need their own test.
  if (!duk_is_string(ctx, index) || duk_is_symbol(ctx, index))
    return std::u16string();
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(ctx, index, &length);
  return FromDuktapeBytes(std::string_view(bytes, length));
}

bool PushContextRecord(duk_context* ctx, uint32_t context_id) {
  duk_push_heap_stash(ctx);
  if (duk_get_prop_string(ctx, -1, RecordKey(context_id).c_str()) &&
      duk_is_object(ctx, -1)) {
    duk_remove(ctx, -2);
    return true;
  }
  // The lookup pushes undefined even for a missing key, so there are two values to remove.
  duk_pop_2(ctx);
  return false;
}

duk_context* CreateContextRecord(duk_context* ctx, uint32_t context_id) {
  duk_push_heap_stash(ctx);
  duk_push_object(ctx);
  duk_push_thread_new_globalenv(ctx);
  duk_context* thread = duk_get_context(ctx, -1);
  // Makes the thread reachable; the bare pointer would not keep it from being collected.
  duk_put_prop_string(ctx, -2, "t");
  duk_push_global_object(thread);
  duk_xmove_top(ctx, thread, 1);
  duk_put_prop_string(ctx, -2, "g");
  duk_push_object(ctx);
  duk_put_prop_string(ctx, -2, "v");
  // The context's own Date, before any script of the page runs.
  duk_get_global_string(thread, "Date");
  duk_xmove_top(ctx, thread, 1);
  duk_put_prop_string(ctx, -2, "d");
  duk_put_prop_string(ctx, -2, RecordKey(context_id).c_str());
  duk_pop(ctx);
  return thread;
}

void PushContextDate(duk_context* ctx, uint32_t context_id, double ms) {
  if (!PushContextRecord(ctx, context_id)) {
    duk_push_undefined(ctx);
    return;
  }
  duk_get_prop_string(ctx, -1, "d");
  duk_remove(ctx, -2);
  duk_push_number(ctx, ms);
  // A failed construction leaves its error in the result's place, which is swapped for undefined.
  if (duk_pnew(ctx, 1) != DUK_EXEC_SUCCESS) {
    duk_pop(ctx);
    duk_push_undefined(ctx);
  }
}

void SetPendingThrow(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  // Puts the stash below the exception, as the put takes its value from the top. A second pending
  // exception would replace the first.
  duk_swap_top(ctx, -2);
  duk_put_prop_string(ctx, -2, kPendingThrowKey);
  duk_pop(ctx);
  g_pending_throw = true;
}

bool TakePendingThrow(duk_context* ctx) {
  if (!g_pending_throw)
    return false;
  g_pending_throw = false;
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kPendingThrowKey);
  // Deleting the entry lets the exception be collected once the caller is done with it.
  duk_del_prop_string(ctx, -2, kPendingThrowKey);
  duk_remove(ctx, -2);
  return true;
}

void DropContextRecord(duk_context* ctx, uint32_t context_id,
                       bool keep_thread) {
  duk_push_heap_stash(ctx);
  const std::string key = RecordKey(context_id);
  if (!keep_thread) {
    duk_del_prop_string(ctx, -1, key.c_str());
  } else if (PushContextRecord(ctx, context_id)) {
    // The record itself stays with its thread, Date and promise calls, but without this table
    // StashValue returns 0 and stashed values read as undefined.
    duk_del_prop_string(ctx, -1, "v");
    duk_del_prop_string(ctx, -1, "g");
    duk_pop(ctx);
  }
  duk_pop(ctx);
}

uint32_t StashValue(duk_context* ctx, duk_idx_t index, uint32_t context_id) {
  // The pushes below would shift a negative index.
  index = duk_normalize_index(ctx, index);
  if (!PushContextRecord(ctx, context_id))
    return 0;
  uint32_t id = 0;
  if (duk_get_prop_string(ctx, -1, "v") && duk_is_object(ctx, -1)) {
    // Stashing the same value twice gives two ids, each to be dropped separately.
    id = DuktapeRuntime::NextId();
    duk_dup(ctx, index);
    duk_put_prop_index(ctx, -2, id);
  }
  duk_pop_2(ctx);
  return id;
}

void PushStashedValue(duk_context* ctx, uint32_t context_id, uint32_t id) {
  if (!id || !PushContextRecord(ctx, context_id)) {
    duk_push_undefined(ctx);
    return;
  }
  if (duk_get_prop_string(ctx, -1, "v") && duk_is_object(ctx, -1))
    duk_get_prop_index(ctx, -1, id);
  else
    duk_push_undefined(ctx);
  // Turns [record, table, value] into [value, table], so that one pop leaves just the value.
  duk_replace(ctx, -3);
  duk_pop(ctx);
}

void DropStashedValue(duk_context* ctx, uint32_t context_id, uint32_t id) {
  if (!id || !PushContextRecord(ctx, context_id))
    return;
  if (duk_get_prop_string(ctx, -1, "v") && duk_is_object(ctx, -1))
    duk_del_prop_index(ctx, -1, id);
  duk_pop_2(ctx);
}

}  // namespace cefsim
