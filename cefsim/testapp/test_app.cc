/*
 * Renderer-side half of a test program: it gives script native functions and reports to the
 * browser process what the CEF calls did. OnContextCreated puts the functions on the global
 * object; a script call then reaches one of the handlers, which picks its work by function name or
 * by first argument. OnProcessMessageReceived works the other way round, picking a branch by
 * message name and answering with one or more messages. Both directions report through argument
 * lists whose entry positions are fixed, so a change of order here changes what the receiver
 * reads. Handlers that send keep a reference to the frame whose context they were made for.
 */
#include "cefsim/testapp/test_app.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes a line to the file named by this switch, so that a test can see
// whether the application was called at all.
constexpr char kMarkerSwitch[] = "testapp-marker";
// Script that OnContextCreated evaluates in the new context.
constexpr char kOnCreatedSwitch[] = "testapp-on-created";

// Joins the names of the type tests that hold, in the fixed order below. The tests are not
// exclusive: a value for which IsObject and IsArray both hold gives "object,array", and one for
// which none holds gives an empty string.
std::string Flags(CefRefPtr<CefV8Value> v) {
  std::string out;
  auto add = [&out](bool on, const char* name) {
    if (!on)
      return;
    if (!out.empty())
      out += ",";
    out += name;
  };
  add(v->IsUndefined(), "undefined");
  add(v->IsNull(), "null");
  add(v->IsBool(), "bool");
  add(v->IsInt(), "int");
  add(v->IsUInt(), "uint");
  add(v->IsDouble(), "double");
  add(v->IsDate(), "date");
  add(v->IsString(), "string");
  add(v->IsObject(), "object");
  add(v->IsArray(), "array");
  add(v->IsFunction(), "function");
  return out;
}

// Appends the classification of |v| to |list| from |index|; six entries.
size_t Describe(CefRefPtr<CefListValue> list, size_t index,
                CefRefPtr<CefV8Value> v) {
  // The return value is the next free index, so calls can be chained: starting at 0, a second
  // value fills entries 6 to 11.
  list->SetString(index++, Flags(v));
  list->SetInt(index++, v->GetIntValue());
  // A list has no unsigned entry, and a value above 2147483647 does not fit an int; a double holds
  // each 32-bit unsigned value exactly.
  list->SetDouble(index++, v->GetUIntValue());
  list->SetDouble(index++, v->GetDoubleValue());
  list->SetString(index++, v->GetStringValue());
  list->SetBool(index++, v->GetBoolValue());
  return index;
}

// One object serves several script functions; Execute tells them apart by the name each was
// created with. A name that none of the branches matches is treated as native(mode, value).
class ProbeHandler : public CefV8Handler {
 public:
  explicit ProbeHandler(CefRefPtr<CefFrame> frame) : frame_(frame) {}

  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    if (name == CefString("send")) {
      // send(name, text...): a process message of those strings.
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(
          arguments.empty() ? CefString() : arguments[0]->GetStringValue());
      // Argument 0 is the message's name, so the list is shifted by one: send('m', 'x', 'y') makes
      // message "m" with the list ["x", "y"].
      for (size_t i = 1; i < arguments.size(); ++i)
        message->GetArgumentList()->SetString(i - 1,
                                              arguments[i]->GetStringValue());
      frame_->SendProcessMessage(PID_BROWSER, message);
      return true;
    }
    if (name == CefString("sendValues")) {
      // sendValues(name, values...): a process message that keeps each
      // value's kind (int, double, bool, string; anything else null).
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(
          arguments.empty() ? CefString() : arguments[0]->GetStringValue());
      CefRefPtr<CefListValue> list = message->GetArgumentList();
      for (size_t i = 1; i < arguments.size(); ++i) {
        CefRefPtr<CefV8Value> v = arguments[i];
        // Int is tested before double, so a number for which both tests hold travels as an int.
        // The final else still writes an entry, which keeps entry i - 1 matched to argument i.
        if (v->IsInt())
          list->SetInt(i - 1, v->GetIntValue());
        else if (v->IsDouble())
          list->SetDouble(i - 1, v->GetDoubleValue());
        else if (v->IsBool())
          list->SetBool(i - 1, v->GetBoolValue());
        else if (v->IsString())
          list->SetString(i - 1, v->GetStringValue());
        else
          list->SetNull(i - 1);
      }
      frame_->SendProcessMessage(PID_BROWSER, message);
      return true;
    }
    // The four branches that send messages return true without setting retval, so script learns
    // nothing from the return value about what was sent.
    if (name == CefString("sendAwaitRegion")) {
      // sendAwaitRegion(id, text[, counted]): "EvaluateJavaScriptAwaitResult"
      // in its shared-memory form, as the product lays it out (u32 LE id
      // bytes, u64 LE text bytes, the id, the text); |counted| replaces the
      // text's count in the header, for a header that lies.
      const std::string id =
          arguments.size() > 0 ? arguments[0]->GetStringValue().ToString() : "";
      const std::string text =
          arguments.size() > 1 ? arguments[1]->GetStringValue().ToString() : "";
      // The count is in UTF-8 bytes, not characters, because ToString gives UTF-8: a text of one
      // "é" counts 2. A third argument changes only this header field; the region's size and the
      // copied bytes still follow the real text.
      const uint64_t counted = arguments.size() > 2
                                   ? static_cast<uint64_t>(
                                         arguments[2]->GetDoubleValue())
                                   : text.size();
      // The 12 is the header: 4 bytes for the id's size and 8 for the text's. An id "7" with the
      // text "ok" needs 12 + 1 + 2 = 15 bytes.
      CefRefPtr<CefSharedProcessMessageBuilder> builder =
          CefSharedProcessMessageBuilder::Create(
              "EvaluateJavaScriptAwaitResult", 12 + id.size() + text.size());
      // With no region there is no memory to write to; the call ends without sending and without
      // an exception.
      if (!builder->IsValid())
        return true;
      uint8_t* region = static_cast<uint8_t*>(builder->Memory());
      // Writing byte by byte with shifts gives the little-endian layout whatever the machine's own
      // order: a size of 258 (0x102) is written as 2, 1, 0, 0.
      for (int i = 0; i < 4; ++i)
        region[i] = static_cast<uint8_t>(id.size() >> (8 * i));
      for (int i = 0; i < 8; ++i)
        region[4 + i] = static_cast<uint8_t>(counted >> (8 * i));
      // The id starts right after the header and the text right after the id, with no separator or
      // terminator, so a reader can split them only by the counts.
      std::memcpy(region + 12, id.data(), id.size());
      std::memcpy(region + 12 + id.size(), text.data(), text.size());
      frame_->SendProcessMessage(PID_BROWSER, builder->Build());
      return true;
    }
    if (name == CefString("probe")) {
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("probe");
      size_t index = 0;
      // The index runs on from one argument to the next, so argument n starts at entry 6 * n.
      for (const auto& argument : arguments)
        index = Describe(message->GetArgumentList(), index, argument);
      frame_->SendProcessMessage(PID_BROWSER, message);
      return true;
    }
    // native(mode, value)
    const CefString mode =
        arguments.empty() ? CefString() : arguments[0]->GetStringValue();
    // A missing value becomes undefined rather than a null reference, so native('throw') can still
    // call GetStringValue on it.
    CefRefPtr<CefV8Value> value =
        arguments.size() > 1 ? arguments[1] : CefV8Value::CreateUndefined();
    if (mode == CefString("return")) {
      retval = value;
      return true;
    }
    // The call counts as handled here; it is the exception string that makes CEF throw in the
    // calling script.
    if (mode == CefString("throw")) {
      exception = value->GetStringValue();
      return true;
    }
    // retval is filled in although the call is reported as not handled, which sets the two signals
    // against each other.
    if (mode == CefString("false")) {
      retval = value;
      return false;
    }
    return true;  // "none": no retval
  }

 private:
  // This reference keeps the frame object alive for as long as a function made with this handler
  // exists.
  CefRefPtr<CefFrame> frame_;
  IMPLEMENT_REFCOUNTING(ProbeHandler);
};

// Sending uses the message up, so its argument list has to be complete before this call.
void Send(CefRefPtr<CefFrame> frame, CefRefPtr<CefProcessMessage> message) {
  frame->SendProcessMessage(PID_BROWSER, message);
}

// base::Time's epoch (1601) in microseconds before 1970's.
constexpr int64_t kUnixEpochInBaseTime = INT64_C(11644473600000000);

// cefapi(op, ...): CefV8Value's calls on script's own values, so that
// script can check what they give. Outcomes of calls that may throw come
// back as [result, HasException, the exception's message]; a null result
// as the string "<null>".
class ApiHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& args,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    // False means the call was not handled; an op that matches no branch ends the same way.
    if (args.empty())
      return false;
    const std::string op = args[0]->GetStringValue().ToString();
    // Arguments that were not passed read as undefined, never as a null reference, so the branches
    // below can call methods on target and key without checking.
    auto arg = [&args](size_t i) {
      return i < args.size() ? args[i] : CefV8Value::CreateUndefined();
    };
    CefRefPtr<CefV8Value> target = arg(1);
    CefRefPtr<CefV8Value> key = arg(2);
    // An integer key selects the index overloads and any other key the string ones, so
    // cefapi('get', o, 0) and cefapi('get', o, '0') take different calls.
    const bool by_index = key->IsInt();
    if (op == "keys") {
      std::vector<CefString> keys;
      // A failed GetKeys gives null, which script can tell from the empty array of an object
      // without keys.
      if (!target->GetKeys(keys)) {
        retval = CefV8Value::CreateNull();
        return true;
      }
      retval = CefV8Value::CreateArray(static_cast<int>(keys.size()));
      for (size_t i = 0; i < keys.size(); ++i)
        retval->SetValue(static_cast<int>(i), CefV8Value::CreateString(keys[i]));
    } else if (op == "get") {
      // The access is an argument of Outcome, so it has finished before Outcome's body asks target
      // for the exception it left.
      retval = Outcome(target, by_index ? target->GetValue(key->GetIntValue())
                                        : target->GetValue(key->GetStringValue()));
    } else if (op == "set") {
      // The call gets a statement of its own because Outcome reads the exception state afterwards;
      // ok becomes entry 0 of the result.
      const bool ok = by_index ? target->SetValue(key->GetIntValue(), arg(3))
                               : target->SetValue(key->GetStringValue(), arg(3),
                                                  V8_PROPERTY_ATTRIBUTE_NONE);
      retval = Outcome(target, CefV8Value::CreateBool(ok));
    } else if (op == "has") {
      retval = CefV8Value::CreateBool(by_index
                                          ? target->HasValue(key->GetIntValue())
                                          : target->HasValue(key->GetStringValue()));
    } else if (op == "del") {
      const bool ok = by_index ? target->DeleteValue(key->GetIntValue())
                               : target->DeleteValue(key->GetStringValue());
      retval = Outcome(target, CefV8Value::CreateBool(ok));
    } else if (op == "len") {
      retval = CefV8Value::CreateInt(target->GetArrayLength());
    } else if (op == "call" || op == "callRethrow") {
      // cefapi('call', fn, receiver or undefined, args...)
      CefV8ValueList rest(args.begin() + std::min<size_t>(3, args.size()),
                          args.end());
      // Up to three leading arguments are left out of rest, and the std::min keeps its start
      // inside the list: cefapi('call', fn) has only two, so rest is empty and the receiver is
      // null. An explicit undefined receiver is passed as null too.
      CefRefPtr<CefV8Value> receiver = key->IsUndefined() ? nullptr : key;
      // This has to be set before the call, since it decides what happens to an exception thrown
      // during it.
      if (op == "callRethrow")
        target->SetRethrowExceptions(true);
      CefRefPtr<CefV8Value> result = target->ExecuteFunction(receiver, rest);
      if (op == "callRethrow")
        return true;  // the exception, if any, goes on into script
      // A null result is what a failed call gives; Outcome turns it into "<null>", so it stays
      // distinct from a function that returned undefined.
      retval = Outcome(target, result);
    } else if (op == "promise") {
      retval = CefV8Value::CreatePromise();
    } else if (op == "resolve") {
      // The argument count is tested, not the key, because arg(2) is undefined in both cases:
      // cefapi('resolve', p) passes a null reference, while cefapi('resolve', p, undefined) passes
      // an undefined value.
      retval = CefV8Value::CreateBool(
          target->ResolvePromise(args.size() > 2 ? key : nullptr));
    } else if (op == "reject") {
      retval = CefV8Value::CreateBool(
          target->RejectPromise(key->GetStringValue()));
    } else if (op == "same") {
      retval = CefV8Value::CreateBool(target->IsSame(key));
    } else if (op == "flags") {
      retval = CefV8Value::CreateString(Flags(target) +
                                        (target->IsPromise() ? ",promise" : ""));
    } else if (op == "date") {
      CefBaseTime time;
      // Script gives milliseconds since 1970 and CefBaseTime counts microseconds since 1601: 1500
      // becomes 1500000 + 11644473600000000 = 11644473601500000.
      time.val = static_cast<int64_t>(target->GetDoubleValue() * 1000) +
                 kUnixEpochInBaseTime;
      retval = CefV8Value::CreateDate(time);
    } else if (op == "dateMs") {
      // The inverse of "date". The epoch is subtracted while both are integers: the full count is
      // above 2^53, where a double no longer holds every integer.
      retval = CefV8Value::CreateDouble(
          static_cast<double>(target->GetDateValue().val -
                              kUnixEpochInBaseTime) / 1000);
    } else if (op == "array") {
      retval = CefV8Value::CreateArray(target->GetIntValue());
    } else if (op == "object") {
      retval = CefV8Value::CreateObject(nullptr, nullptr);
    } else {
      return false;
    }
    return true;
  }

 private:
  // CEF keeps an exception on the value the call was made on, so |target| must be that same object
  // and not the result. Without an exception, entry 2 is an empty string.
  static CefRefPtr<CefV8Value> Outcome(CefRefPtr<CefV8Value> target,
                                       CefRefPtr<CefV8Value> result) {
    CefRefPtr<CefV8Value> out = CefV8Value::CreateArray(3);
    out->SetValue(0, result ? result : CefV8Value::CreateString("<null>"));
    out->SetValue(1, CefV8Value::CreateBool(target->HasException()));
    CefRefPtr<CefV8Exception> e = target->GetException();
    out->SetValue(2, CefV8Value::CreateString(e ? e->GetMessage() : ""));
    return out;
  }

  IMPLEMENT_REFCOUNTING(ApiHandler);
};

// The two handlers that "Await" gives a promise's then: each sends
// "settled" [fulfilled or rejected, the value's flags, its string, or for
// an object its `message`].
class SettleHandler : public CefV8Handler {
 public:
  explicit SettleHandler(CefRefPtr<CefFrame> frame) : frame_(frame) {}

  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& args,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    // A promise settled with no argument handed on is reported like one settled with undefined.
    CefRefPtr<CefV8Value> v =
        args.empty() ? CefV8Value::CreateUndefined() : args[0];
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("settled");
    CefRefPtr<CefListValue> list = m->GetArgumentList();
    // The name is the one given to CreateFunction, "fulfilled" or "rejected", which is how one
    // handler object reports both outcomes.
    list->SetString(0, name);
    list->SetString(1, Flags(v));
    if (v->IsObject()) {
      // An object whose `message` cannot be read gives an empty string, so entry 2 is present for
      // objects as well.
      CefRefPtr<CefV8Value> message = v->GetValue("message");
      list->SetString(2, message ? message->GetStringValue() : CefString());
    } else if (v->IsString()) {
      list->SetString(2, v->GetStringValue());
    } else {
      // Entry 2 is an int here but a string in the branches above, so a receiver has to check its
      // type or the flags in entry 1.
      list->SetInt(2, v->GetIntValue());
    }
    Send(frame_, m);
    return true;
  }

 private:
  CefRefPtr<CefFrame> frame_;
  IMPLEMENT_REFCOUNTING(SettleHandler);
};

}  // namespace

void TestApp::OnBeforeCommandLineProcessing(
    const CefString& process_type,
    CefRefPtr<CefCommandLine> command_line) {
  // This switch is added for every process that gets this callback, whether or not the marker
  // switch is there.
  command_line->AppendSwitch("disable-component-update");
  if (command_line->HasSwitch(kMarkerSwitch)) {
    const std::string path =
        command_line->GetSwitchValue(kMarkerSwitch).ToString();
    // Append mode lets several processes or runs add their lines to one file. If the file cannot
    // be opened, the line is dropped and start-up goes on. CEF passes an empty process type for
    // the browser process.
    if (FILE* f = std::fopen(path.c_str(), "a")) {
      std::fprintf(f, "OnBeforeCommandLineProcessing %s\n",
                   process_type.ToString().c_str());
      std::fclose(f);
    }
  }
}

// The functions are installed first, then the test's script runs, then "contextCreated" is sent.
// The script can therefore use the functions, and messages it sends go out ahead of
// "contextCreated".
void TestApp::OnContextCreated(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  // The same handler object stands behind the five functions that follow, so the name given to
  // each CreateFunction must match the one Execute compares with.
  CefRefPtr<ProbeHandler> handler = new ProbeHandler(frame);
  global->SetValue("probe", CefV8Value::CreateFunction("probe", handler),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValue("native", CefV8Value::CreateFunction("native", handler),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValue("send", CefV8Value::CreateFunction("send", handler),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValue("sendAwaitRegion",
                   CefV8Value::CreateFunction("sendAwaitRegion", handler),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValue("sendValues",
                   CefV8Value::CreateFunction("sendValues", handler),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  // cefapi has its own handler without a frame, since it answers through its return value and
  // sends no messages.
  global->SetValue("cefapi",
                   CefV8Value::CreateFunction("cefapi", new ApiHandler()),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  // Script that the test asks to run inside the callback.
  const CefString on_created = CefCommandLine::GetGlobalCommandLine()
                                   ->GetSwitchValue(kOnCreatedSwitch);
  // The script's value and exception are dropped; it can report only through the functions above.
  if (!on_created.empty()) {
    CefRefPtr<CefV8Value> retval;
    CefRefPtr<CefV8Exception> exception;
    context->Eval(on_created, frame->GetURL(), 1, retval, exception);
  }

  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("contextCreated");
  CefRefPtr<CefListValue> args = m->GetArgumentList();
  args->SetString(0, frame->GetName());
  args->SetString(1, frame->GetURL());
  args->SetBool(2, frame->IsMain());
  // True when this process has no object for the browser's main frame.
  args->SetBool(3, browser->GetMainFrame() == nullptr);
  CefRefPtr<CefV8Context> current = CefV8Context::GetCurrentContext();
  // Whether the new context is already the current one during this callback.
  args->SetBool(4, current && current->IsSame(context));
  args->SetBool(5, global->HasValue("prompt"));
  // A new object at each call, all of them the same context.
  CefRefPtr<CefV8Context> first = frame->GetV8Context();
  CefRefPtr<CefV8Context> second = frame->GetV8Context();
  // The pointers are compared here and the contexts in the next entry; the two together tell a new
  // wrapper object from a new context.
  args->SetBool(6, first.get() != second.get());
  // IsSame is asked around a ring, first to second to context and back to first, so each of the
  // three objects is both the caller and the argument once.
  args->SetBool(7, first->IsSame(second) && second->IsSame(context) &&
                       context->IsSame(first));
  Send(frame, m);
}

// Sends "contextReleased" with the frame's name, then whether the context is valid, could be
// entered, could run a script and still gave a global object.
void TestApp::OnContextReleased(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("contextReleased");
  m->GetArgumentList()->SetString(0, frame->GetName());
  m->GetArgumentList()->SetBool(1, context->IsValid());
  // Script is forbidden here.
  const bool entered = context->Enter();
  // Exit must pair with an Enter that succeeded, so a refused Enter is only recorded.
  if (entered)
    context->Exit();
  CefRefPtr<CefV8Value> retval;
  CefRefPtr<CefV8Exception> exception;
  m->GetArgumentList()->SetBool(2, entered);
  m->GetArgumentList()->SetBool(
      3, context->Eval("1", frame->GetURL(), 1, retval, exception));
  m->GetArgumentList()->SetBool(4, context->GetGlobal() != nullptr);
  Send(frame, m);
}

// Returns true for a message it handled. False means an unknown name, or that "Eval", "Await" or
// "Outside" could not get the context it needs; in those cases no reply is sent.
bool TestApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       CefProcessId source_process,
                                       CefRefPtr<CefProcessMessage> message) {
  const CefString name = message->GetName();
  // This is null for a message that carries a shared-memory region; "SharedEcho" reports that, and
  // the other branches that read the list are meant for list messages.
  CefRefPtr<CefListValue> in = message->GetArgumentList();
  if (name == CefString("Eval")) {
    CefRefPtr<CefV8Context> context = frame->GetV8Context();
    if (!context)
      return false;
    CefRefPtr<CefV8Value> retval;
    CefRefPtr<CefV8Exception> exception;
    // The start line is optional: unless entry 2 is an int, it is 0.
    const int start_line = in->GetType(2) == VTYPE_INT ? in->GetInt(2) : 0;
    const bool ok = context->Eval(in->GetString(0), in->GetString(1),
                                  start_line, retval, exception);
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("evalResult");
    CefRefPtr<CefListValue> args = out->GetArgumentList();
    args->SetBool(0, ok);
    // The shape of "evalResult" depends on entry 0 and what came back: Describe's six entries from
    // index 1 on success, the exception's message and line otherwise, or a single null when there
    // is neither.
    if (ok && retval) {
      Describe(args, 1, retval);
    } else if (exception) {
      args->SetString(1, exception->GetMessage());
      args->SetInt(2, exception->GetLineNumber());
    } else {
      args->SetNull(1);
    }
    Send(frame, out);
    return true;
  }
  if (name == CefString("Await")) {
    // Eval's value, awaited as a host would: its then called with two
    // CreateFunction handlers. "awaitStarted" [IsPromise, then's call gave
    // a value] goes out before Exit, "exited" after it.
    CefRefPtr<CefV8Context> context = frame->GetV8Context();
    // The context has to stay entered while `then` is looked up, the two functions are created and
    // the call is made. The && means Exit below is reached only after an Enter that worked.
    if (!context || !context->Enter())
      return false;
    CefRefPtr<CefV8Value> retval;
    CefRefPtr<CefV8Exception> exception;
    context->Eval(in->GetString(0), frame->GetURL(), 1, retval, exception);
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("awaitStarted");
    out->GetArgumentList()->SetBool(0, retval && retval->IsPromise());
    bool called = false;
    // The test is for an object with a callable `then`, not for a promise, so any thenable is
    // awaited; entry 0 tells which it was.
    if (retval && retval->IsObject()) {
      CefRefPtr<CefV8Value> then = retval->GetValue("then");
      CefRefPtr<SettleHandler> settle = new SettleHandler(frame);
      if (then && then->IsFunction()) {
        // The value itself is passed as receiver because a promise's `then` works on its `this`. A
        // null result means the call failed.
        called = then->ExecuteFunction(
                     retval, {CefV8Value::CreateFunction("fulfilled", settle),
                              CefV8Value::CreateFunction("rejected", settle)}) !=
                 nullptr;
      }
    }
    out->GetArgumentList()->SetBool(1, called);
    Send(frame, out);
    // With one message sent on each side of this call, the position of "settled" among them shows
    // whether the handlers ran before, during or after Exit.
    context->Exit();
    Send(frame, CefProcessMessage::Create("exited"));
    return true;
  }
  if (name == CefString("Outside")) {
    // What the calls that need a context do outside every context:
    // "outside" [GetValue, HasValue, GetKeys, SetValue by index,
    // CreateArray, CreateObject, CreatePromise, ExecuteFunction, the
    // CreateDate value's time in ms, what ExecuteFunctionWithContext
    // gave], in order.
    CefRefPtr<CefV8Context> context = frame->GetV8Context();
    if (!context || !context->Enter())
      return false;
    // The global object and the functions are fetched while the context is entered, so that the
    // calls after Exit have values to work on.
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    CefRefPtr<CefV8Value> fn = global->GetValue("probe");
    CefRefPtr<CefV8Value> queues;
    CefRefPtr<CefV8Exception> exception;
    // The script's value is the function itself; its body, which queues the microtask, does not
    // run until ExecuteFunctionWithContext calls it.
    context->Eval(
        "(function () { Promise.resolve().then(function () {"
        " probe('queued'); }); return 7; })",
        frame->GetURL(), 1, queues, exception);
    // From here on this code is no longer inside the context; the entries below are filled in that
    // state.
    context->Exit();
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("outside");
    CefRefPtr<CefListValue> list = out->GetArgumentList();
    std::vector<CefString> keys;
    list->SetBool(0, global->GetValue("probe") != nullptr);
    list->SetBool(1, global->HasValue("probe"));
    list->SetBool(2, global->GetKeys(keys));
    list->SetBool(3, global->SetValue(0, CefV8Value::CreateInt(1)));
    list->SetBool(4, CefV8Value::CreateArray(1) != nullptr);
    list->SetBool(5, CefV8Value::CreateObject(nullptr, nullptr) != nullptr);
    list->SetBool(6, CefV8Value::CreatePromise() != nullptr);
    // False covers both a `probe` that could not be fetched and a call that gave nothing.
    list->SetBool(7, fn && fn->ExecuteFunction(nullptr, {}) != nullptr);
    CefBaseTime time;
    // 1500000 microseconds after 1970 began, so a date that keeps its time is reported as 1500 ms.
    time.val = kUnixEpochInBaseTime + 1500000;
    CefRefPtr<CefV8Value> date = CefV8Value::CreateDate(time);
    list->SetDouble(8, date ? static_cast<double>(date->GetDateValue().val -
                                                  kUnixEpochInBaseTime) / 1000
                            : -1);
    // A call given its context runs there, in a microtask scope of its own:
    // what it queued runs before it returns.
    CefRefPtr<CefV8Value> seven =
        queues ? queues->ExecuteFunctionWithContext(context, nullptr, {})
               : nullptr;
    // 7 is what the function returns, and -1 means it could not be made or the call gave nothing.
    // The queued probe('queued') sends its own message before "outside" goes out.
    list->SetInt(9, seven ? seven->GetIntValue() : -1);
    Send(frame, out);
    return true;
  }
  if (name == CefString("Echo")) {
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("echo");
    CefRefPtr<CefListValue> args = out->GetArgumentList();
    // Copies entry by entry through the typed getters, so each kind has to be read with the getter
    // that matches it.
    for (size_t i = 0; i < in->GetSize(); ++i) {
      switch (in->GetType(i)) {
        case VTYPE_BOOL:
          args->SetBool(i, in->GetBool(i));
          break;
        case VTYPE_INT:
          args->SetInt(i, in->GetInt(i));
          break;
        case VTYPE_DOUBLE:
          args->SetDouble(i, in->GetDouble(i));
          break;
        case VTYPE_STRING:
          args->SetString(i, in->GetString(i));
          break;
        // Lists, dictionaries and other kinds become null instead of being skipped, so the later
        // entries keep their index.
        default:
          args->SetNull(i);
          break;
      }
    }
    Send(frame, out);
    CefRefPtr<CefProcessMessage> sent = CefProcessMessage::Create("echoSent");
    // Read after the send on purpose: it reports the state in which sending leaves the sender's
    // own message object.
    sent->GetArgumentList()->SetBool(0, out->IsValid());
    Send(frame, sent);
    return true;
  }
  if (name == CefString("FrameInfo")) {
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("frameInfo");
    CefRefPtr<CefListValue> args = out->GetArgumentList();
    args->SetBool(0, frame->IsMain());
    args->SetString(1, frame->GetURL());
    args->SetBool(2, frame->GetV8Context() != nullptr);
    args->SetBool(3, browser->GetMainFrame() == nullptr);
    // A list has no 64-bit integer entry; a double carries an identifier exactly up to 2^53.
    args->SetDouble(4, static_cast<double>(frame->GetIdentifier()));
    args->SetInt(5, static_cast<int>(browser->GetFrameCount()));
    std::vector<CefString> names;
    browser->GetFrameNames(names);
    std::string joined;
    for (const CefString& n : names)
      joined += (joined.empty() ? "" : ",") + n.ToString();
    args->SetString(6, joined);
    std::vector<int64_t> identifiers;
    browser->GetFrameIdentifiers(identifiers);
    // Only the number of identifiers is sent, for comparison with the frame count in entry 5.
    args->SetInt(7, static_cast<int>(identifiers.size()));
    Send(frame, out);
    return true;
  }
  if (name == CefString("CommandLine")) {
    // Per switch name: whether this process's command line has it, and its
    // value.
    CefRefPtr<CefCommandLine> command_line =
        CefCommandLine::GetGlobalCommandLine();
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("commandLine");
    CefRefPtr<CefListValue> args = out->GetArgumentList();
    for (size_t i = 0; i < in->GetSize(); ++i) {
      // Each name takes two entries: name 0 fills 0 and 1, name 1 fills 2 and 3. A switch without
      // a value is thus told apart from one that is absent.
      args->SetBool(2 * i, command_line->HasSwitch(in->GetString(i)));
      args->SetString(2 * i + 1, command_line->GetSwitchValue(in->GetString(i)));
    }
    Send(frame, out);
    return true;
  }
  // A reply to an async call comes back as "replySeen", so that a test sees
  // what reached the renderer and in which order.
  const bool reply = name == CefString("executeInPelkAsyncReply");
  if (name == CefString("EchoNested") || reply) {
    // Each entry set from the received (read-only) list's own GetValue:
    // nested lists and dictionaries are copied in.
    CefRefPtr<CefProcessMessage> out =
        CefProcessMessage::Create(reply ? "replySeen" : "echoNested");
    CefRefPtr<CefListValue> args = out->GetArgumentList();
    // Unlike "Echo", this goes through CefValue and so needs no switch over types, and containers
    // keep their content.
    for (size_t i = 0; i < in->GetSize(); ++i)
      args->SetValue(i, in->GetValue(i));
    Send(frame, out);
    return true;
  }
  if (name == CefString("SharedEcho")) {
    // What a received shared-memory message is, then its bytes back in a
    // region of this process's own.
    CefRefPtr<CefSharedMemoryRegion> region = message->GetSharedMemoryRegion();
    CefRefPtr<CefProcessMessage> info = CefProcessMessage::Create("sharedInfo");
    CefRefPtr<CefListValue> args = info->GetArgumentList();
    args->SetBool(0, message->IsValid());
    args->SetBool(1, message->IsReadOnly());
    args->SetBool(2, in == nullptr);
    args->SetBool(3, message->Copy() == nullptr);
    args->SetBool(4, region && region->IsValid());
    args->SetDouble(5, region ? static_cast<double>(region->Size()) : -1);
    // The report goes out before the region is checked, so the receiver gets "sharedInfo" even
    // when no bytes follow.
    Send(frame, info);
    if (!region || !region->IsValid())
      return true;
    CefRefPtr<CefSharedProcessMessageBuilder> builder =
        CefSharedProcessMessageBuilder::Create("sharedEcho", region->Size());
    if (!builder->IsValid())
      return true;
    // The builder was created with the region's own size, so this copy fills it exactly.
    std::memcpy(builder->Memory(), region->Memory(), region->Size());
    CefRefPtr<CefProcessMessage> out = builder->Build();
    // Taken between Build and the send, so it shows what Build alone did to the builder; entry 0
    // of "sharedSent" shows what sending did to the message.
    const bool builder_valid = builder->IsValid();
    Send(frame, out);
    CefRefPtr<CefProcessMessage> sent = CefProcessMessage::Create("sharedSent");
    sent->GetArgumentList()->SetBool(0, out->IsValid());
    sent->GetArgumentList()->SetBool(1, builder_valid);
    Send(frame, sent);
    return true;
  }
  if (name == CefString("ReadOnly")) {
    // What a received message lets its handler do.
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("readOnly");
    CefRefPtr<CefListValue> args = out->GetArgumentList();
    args->SetBool(0, message->IsReadOnly());
    args->SetBool(1, in->IsReadOnly());
    // The setters' results are the finding: on a read-only list they are false. The text read back
    // next shows whether entry 0 changed all the same.
    args->SetBool(2, in->SetString(0, "changed"));
    args->SetString(3, in->GetString(0));
    args->SetBool(4, in->SetSize(0));
    args->SetInt(5, static_cast<int>(in->GetSize()));
    // One entry covers three calls: || goes on to the next only while the previous one failed, so
    // false means that all three were tried and refused.
    args->SetBool(6, in->Remove(0) || in->Clear() || in->SetNull(0));
    // The copy is checked separately from the original: entry 7 is its read-only flag, entry 8
    // whether its list accepts a change.
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    args->SetBool(7, copy->IsReadOnly());
    args->SetBool(8, copy->GetArgumentList()->SetInt(0, 1));
    Send(frame, out);
    return true;
  }
  return false;
}
