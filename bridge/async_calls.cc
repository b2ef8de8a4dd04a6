/*
 * Carries executeInPelkAsync calls from page script to the browser process and settles their
 * Promises when replies come back. Call writes the arguments into a process message, files the
 * Promise under a fresh id in its document's pending map and sends; HandleReply looks that id up
 * in the frame's current document, removes it and resolves or rejects. AddContext prepares a
 * document's error maker and Release drops the document with whatever is still pending. One
 * AsyncCalls instance holds the state for all frames without locks, so everything here has to stay
 * on one thread.
 */
#include "bridge/async_calls.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "bridge/cef_value_writer.h"
#include "bridge/script_value_builder.h"
#include <pelk_hostkit/message_size.h>
#include <pelk_hostkit/wire_format.h>
#include "include/cef_command_line.h"
#include "include/cef_values.h"

namespace pelk {

namespace {

using pelk_wire::kAsyncCallMessageName;
using pelk_wire::kAsyncReplyMessageName;

// Evaluated in each new document before its page runs: what it captures
// cannot be replaced by the page. ES5, for every engine. The thenable makes
// the CEF Promise that adopts it reject with the error itself, which
// RejectPromise cannot: it always makes an Error, and CEF's wrapper refuses
// it an empty message.
constexpr char kMakeErrorScript[] =
    "(function(E,T,R){return function(kind,message){"
    "var e=kind===1?new T(message):kind===2?new R(message):new E(message);"
    "return {then:function(f,r){r(e);}};};})(Error,TypeError,RangeError)";

// |format| must hold exactly two PRIu64 conversions, filled in the order a, b. Text beyond 255
// characters is cut off.
CefString Text(const char* format, uint64_t a, uint64_t b) {
  char text[256];
  std::snprintf(text, sizeof(text), format, a, b);
  return CefString(text);
}

}  // namespace

bool AsyncCallsEnabled() {
  CefRefPtr<CefCommandLine> line = CefCommandLine::GetGlobalCommandLine();
  return line && line->HasSwitch(CefString(pelk_wire::kAsyncCallSwitch));
}

bool HandleAsyncReply(CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefProcessMessage> message) {
  return AsyncCalls::Get().HandleReply(frame, message);
}

void ReleaseAsyncCalls(CefRefPtr<CefFrame> frame,
                       CefRefPtr<CefV8Context> context) {
  AsyncCalls::Get().Release(frame, context);
}

AsyncCalls& AsyncCalls::Get() {
  // Never destroyed: the process ends without releasing script values.
  static AsyncCalls* calls = new AsyncCalls;
  return *calls;
}

// The result points into the frame's vector, so adding or releasing a document of that frame makes
// it stale.
AsyncCalls::Document* AsyncCalls::Find(int64_t frame_id,
                                       CefRefPtr<CefV8Context> context) {
  auto it = frames_.find(frame_id);
  if (it == frames_.end() || !context)
    return nullptr;
  for (Document& document : it->second) {
    // Contexts are compared with IsSame because CEF can wrap one V8 context in several objects.
    if (document.context->IsSame(context))
      return &document;
  }
  return nullptr;
}

AsyncCalls::Document& AsyncCalls::FindOrAdd(int64_t frame_id,
                                            CefRefPtr<CefV8Context> context) {
  if (Document* found = Find(frame_id, context))
    return *found;
  std::vector<Document>& documents = frames_[frame_id];
  // make_error starts null. A document first seen by Call keeps it so, and Reject then falls back
  // to RejectPromise.
  documents.push_back(Document{context, nullptr, {}});
  return documents.back();
}

void AsyncCalls::AddContext(CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefV8Context> context) {
  if (!frame || !context)
    return;
  Document& document = FindOrAdd(frame->GetIdentifier(), context);
  CefRefPtr<CefV8Value> made;
  CefRefPtr<CefV8Exception> exception;
  // When evaluation fails or gives no function, the document stays registered and can still call,
  // only without the captured constructors.
  if (context->Eval(CefString(kMakeErrorScript), CefString(), 0, made,
                    exception) &&
      made && made->IsFunction()) {
    document.make_error = made;
  }
}

// Looks through all frames, since ids are unique across the renderer and not just within one
// document.
bool AsyncCalls::IdPending(int32_t id) const {
  for (const auto& frame : frames_) {
    for (const Document& document : frame.second) {
      if (document.pending.count(id))
        return true;
    }
  }
  return false;
}

int32_t AsyncCalls::NextId() {
  for (;;) {
    const int32_t id = next_id_;
    // Wrapping before the increment avoids signed overflow and keeps ids above 0. At 2147483647
    // that id is handed out and the counter returns to 1; if 1 is still pending on the next call,
    // the loop goes on to 2.
    if (next_id_ == INT32_MAX) {
      next_id_ = 1;
      ids_wrapped_ = true;
    } else {
      ++next_id_;
    }
    // Until the counter first wraps, every id is new.
    if (!ids_wrapped_ || !IdPending(id))
      return id;
  }
}

void AsyncCalls::Reject(CefRefPtr<CefV8Value> make_error,
                        CefRefPtr<CefV8Value> promise,
                        ErrorKind kind,
                        const CefString& message) {
  if (make_error) {
    CefV8ValueList arguments;
    arguments.push_back(CefV8Value::CreateInt(static_cast<int>(kind)));
    arguments.push_back(CefV8Value::CreateString(message));
    CefRefPtr<CefV8Value> thenable =
        make_error->ExecuteFunction(nullptr, arguments);
    // Success here still ends in a rejection: adopting the thenable calls its then, which hands
    // the error to the reject callback.
    if (thenable && promise->ResolvePromise(thenable))
      return;
  }
  promise->RejectPromise(message.empty()
                             ? CefString("executeInPelkAsync: rejected")
                             : message);
}

CefRefPtr<CefV8Value> AsyncCalls::Call(const CefV8ValueList& arguments) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  // Without a context, frame or Promise there is nothing to reject, so the result is null. From
  // there on the caller gets a Promise even when the call is refused.
  if (!context)
    return nullptr;
  CefRefPtr<CefFrame> frame = context->GetFrame();
  CefRefPtr<CefV8Value> promise = CefV8Value::CreatePromise();
  if (!frame || !promise)
    return nullptr;
  const int64_t frame_id = frame->GetIdentifier();
  CefRefPtr<CefV8Value> make_error;
  {
    // The reference ends with this block because writing the arguments can run page code that
    // changes frames_. make_error is copied out so that a bad argument can still be rejected
    // afterwards.
    Document& document = FindOrAdd(frame_id, context);
    make_error = document.make_error;
    // Checked before the arguments are converted, so a full document neither pays for that work
    // nor runs the page's getters.
    if (RejectIfFull(document, promise))
      return promise;
  }

  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(CefString(kAsyncCallMessageName));
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  // Sized up front, so an argument that the writer leaves unset remains a null entry and the later
  // ones keep their index.
  list->SetSize(pelk_wire::kAsyncCallFirstArgumentIndex + arguments.size());
  pelk_hostkit::ProcessMessageSize size(std::strlen(kAsyncCallMessageName));
  size.AddEntry();  // the id
  // One writer and one size serve all arguments, so the limit applies to their sum.
  CefValueWriter writer(&size);
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (writer.Write(*list, pelk_wire::kAsyncCallFirstArgumentIndex + i,
                     arguments[i])) {
      continue;
    }
    // The first bad argument ends the call: the message is dropped unsent and no id is used.
    // Messages count from one, so i = 0 is "argument 1".
    switch (writer.failure()) {
      case CefValueWriter::Failure::kCycle:
        Reject(make_error, promise, ErrorKind::kTypeError,
                        CefString("executeInPelkAsync: argument " +
                                  std::to_string(i + 1) +
                                  " contains itself (a cycle)"));
        break;
      case CefValueWriter::Failure::kTooDeep:
        Reject(
            make_error, promise, ErrorKind::kRangeError,
            Text("executeInPelkAsync: argument %" PRIu64
                 " nests deeper than %" PRIu64 " arrays or objects",
                 i + 1, pelk_wire::kMaxAsyncValueDepth));
        break;
      case CefValueWriter::Failure::kTooLarge:
        // "At least", because counting stopped at the value that crossed the limit and the rest
        // was not measured.
        Reject(
            make_error, promise, ErrorKind::kRangeError,
            Text("executeInPelkAsync: the call's message of at least %" PRIu64
                 " bytes is beyond Chromium's limit of %" PRIu64,
                 size.bytes(), pelk_hostkit::kMessageSizeLimit));
        break;
      case CefValueWriter::Failure::kReadFailed:
      case CefValueWriter::Failure::kNone:
        // Write returns false only after recording a reason, so this is in practice a getter that
        // threw. Its text may be empty, which make_error accepts.
        Reject(make_error, promise, ErrorKind::kError, writer.read_error());
        break;
    }
    return promise;
  }

  // The page's getters ran meanwhile: they may have made calls of their
  // own, or taken the document away (its Promise then never settles).
  Document* document = Find(frame_id, context);
  // The limit is tested again because nested calls from getters may have taken the last places
  // since the first test.
  if (!document || RejectIfFull(*document, promise))
    return promise;
  const int32_t id = NextId();
  list->SetInt(pelk_wire::kAsyncCallIdIndex, id);
  // Filed before sending, so the id is known by the time a reply can arrive.
  document->pending.emplace(id, promise);
  frame->SendProcessMessage(PID_BROWSER, message);
  return promise;
}

bool AsyncCalls::RejectIfFull(const Document& document,
                              CefRefPtr<CefV8Value> promise) {
  // The limit is inclusive: with exactly kMaxPendingAsyncCalls pending, the next call is refused.
  // A refused Promise is not filed, so it does not add to the count.
  if (document.pending.size() < pelk_wire::kMaxPendingAsyncCalls)
    return false;
  Reject(document.make_error, promise, ErrorKind::kError, Text(
      "executeInPelkAsync: %" PRIu64
      " calls of this document are waiting for the host already (at most "
      "%" PRIu64 ")",
      document.pending.size(), pelk_wire::kMaxPendingAsyncCalls));
  return true;
}

bool AsyncCalls::HandleReply(CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefProcessMessage> message) {
  if (!message || message->GetName() != CefString(kAsyncReplyMessageName))
    return false;
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  // A reply of the wrong shape is consumed without settling anything. The value is not required
  // here; the rejecting branch tests for it before reading.
  if (!frame || !list ||
      list->GetSize() <= pelk_wire::kAsyncReplyFulfilledIndex ||
      list->GetType(pelk_wire::kAsyncReplyIdIndex) != VTYPE_INT ||
      list->GetType(pelk_wire::kAsyncReplyFulfilledIndex) != VTYPE_BOOL) {
    return true;
  }
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  // Only the frame's current document is searched, so a reply meant for its previous page finds no
  // pending entry, ids being shared by all documents until the counter wraps.
  Document* document = Find(frame->GetIdentifier(), context);
  if (!document)
    return true;
  auto it = document->pending.find(list->GetInt(pelk_wire::kAsyncReplyIdIndex));
  if (it == document->pending.end())
    return true;
  // Own references are taken because erasing drops the map's hold on the Promise, and |document|
  // is not touched once script can run. With the entry gone, a second reply with the same id is
  // ignored.
  CefRefPtr<CefV8Value> promise = it->second;
  CefRefPtr<CefV8Value> make_error = document->make_error;
  document->pending.erase(it);
  // Making values and settling the Promise need an entered context. If entering fails, the Promise
  // stays unsettled, as its entry is already gone.
  if (!context->Enter())
    return true;
  const size_t value_index = pelk_wire::kAsyncReplyValueIndex;
  if (list->GetBool(pelk_wire::kAsyncReplyFulfilledIndex)) {
    ScriptValueBuilder builder;
    CefRefPtr<CefV8Value> value = builder.FromEntry(*list, value_index);
    if (value) {
      promise->ResolvePromise(value);
    } else {
      Reject(make_error, promise,
             builder.too_deep() ? ErrorKind::kRangeError : ErrorKind::kError,
             CefString(builder.too_deep()
                           ? "executeInPelkAsync: the host's value nests "
                             "too deep"
                           : "executeInPelkAsync: the host's value could not "
                             "be made"));
    }
  } else {
    // A missing or non-string reason becomes an empty message rather than a failed read.
    Reject(make_error, promise, ErrorKind::kError,
           value_index < list->GetSize() &&
                   list->GetType(value_index) == VTYPE_STRING
               ? list->GetString(value_index)
               : CefString());
  }
  // Balances Enter; both branches above must reach this line, so neither may return early.
  context->Exit();
  return true;
}

void AsyncCalls::Release(CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) {
  if (!frame || !context)
    return;
  auto it = frames_.find(frame->GetIdentifier());
  if (it == frames_.end())
    return;
  std::vector<Document>& documents = it->second;
  for (size_t i = 0; i < documents.size(); ++i) {
    if (documents[i].context->IsSame(context)) {
      documents.erase(documents.begin() + static_cast<ptrdiff_t>(i));
      // FindOrAdd keeps one entry per context, so the search can stop, and the erase has shifted
      // the indexes anyway.
      break;
    }
  }
  // Dropping the empty vector keeps frames_ from growing with each frame that goes away.
  if (documents.empty())
    frames_.erase(it);
}

size_t AsyncCalls::PendingCount(CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
  Document* document = frame ? Find(frame->GetIdentifier(), context) : nullptr;
  return document ? document->pending.size() : 0;
}

}  // namespace pelk
