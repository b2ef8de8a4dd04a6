#include "cefsim/testapp/test_app.h"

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
  list->SetString(index++, Flags(v));
  list->SetInt(index++, v->GetIntValue());
  list->SetDouble(index++, v->GetUIntValue());
  list->SetDouble(index++, v->GetDoubleValue());
  list->SetString(index++, v->GetStringValue());
  list->SetBool(index++, v->GetBoolValue());
  return index;
}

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
    if (name == CefString("sendAwaitRegion")) {
      // sendAwaitRegion(id, text[, counted]): "EvaluateJavaScriptAwaitResult"
      // in its shared-memory form, as the product lays it out (u32 LE id
      // bytes, u64 LE text bytes, the id, the text); |counted| replaces the
      // text's count in the header, for a header that lies.
      const std::string id =
          arguments.size() > 0 ? arguments[0]->GetStringValue().ToString() : "";
      const std::string text =
          arguments.size() > 1 ? arguments[1]->GetStringValue().ToString() : "";
      const uint64_t counted = arguments.size() > 2
                                   ? static_cast<uint64_t>(
                                         arguments[2]->GetDoubleValue())
                                   : text.size();
      CefRefPtr<CefSharedProcessMessageBuilder> builder =
          CefSharedProcessMessageBuilder::Create(
              "EvaluateJavaScriptAwaitResult", 12 + id.size() + text.size());
      if (!builder->IsValid())
        return true;
      uint8_t* region = static_cast<uint8_t*>(builder->Memory());
      for (int i = 0; i < 4; ++i)
        region[i] = static_cast<uint8_t>(id.size() >> (8 * i));
      for (int i = 0; i < 8; ++i)
        region[4 + i] = static_cast<uint8_t>(counted >> (8 * i));
      std::memcpy(region + 12, id.data(), id.size());
      std::memcpy(region + 12 + id.size(), text.data(), text.size());
      frame_->SendProcessMessage(PID_BROWSER, builder->Build());
      return true;
    }
    if (name == CefString("probe")) {
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("probe");
      size_t index = 0;
      for (const auto& argument : arguments)
        index = Describe(message->GetArgumentList(), index, argument);
      frame_->SendProcessMessage(PID_BROWSER, message);
      return true;
    }
    // native(mode, value)
    const CefString mode =
        arguments.empty() ? CefString() : arguments[0]->GetStringValue();
    CefRefPtr<CefV8Value> value =
        arguments.size() > 1 ? arguments[1] : CefV8Value::CreateUndefined();
    if (mode == CefString("return")) {
      retval = value;
      return true;
    }
    if (mode == CefString("throw")) {
      exception = value->GetStringValue();
      return true;
    }
    if (mode == CefString("false")) {
      retval = value;
      return false;
    }
    return true;  // "none": no retval
  }

 private:
  CefRefPtr<CefFrame> frame_;
  IMPLEMENT_REFCOUNTING(ProbeHandler);
};

void Send(CefRefPtr<CefFrame> frame, CefRefPtr<CefProcessMessage> message) {
  frame->SendProcessMessage(PID_BROWSER, message);
}

}  // namespace

void TestApp::OnBeforeCommandLineProcessing(
    const CefString& process_type,
    CefRefPtr<CefCommandLine> command_line) {
  command_line->AppendSwitch("disable-component-update");
  if (command_line->HasSwitch(kMarkerSwitch)) {
    const std::string path =
        command_line->GetSwitchValue(kMarkerSwitch).ToString();
    if (FILE* f = std::fopen(path.c_str(), "a")) {
      std::fprintf(f, "OnBeforeCommandLineProcessing %s\n",
                   process_type.ToString().c_str());
      std::fclose(f);
    }
  }
}

void TestApp::OnContextCreated(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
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
  // Script that the test asks to run inside the callback.
  const CefString on_created = CefCommandLine::GetGlobalCommandLine()
                                   ->GetSwitchValue(kOnCreatedSwitch);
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
  args->SetBool(3, browser->GetMainFrame() == nullptr);
  CefRefPtr<CefV8Context> current = CefV8Context::GetCurrentContext();
  args->SetBool(4, current && current->IsSame(context));
  args->SetBool(5, global->HasValue("prompt"));
  // A new object at each call, all of them the same context.
  CefRefPtr<CefV8Context> first = frame->GetV8Context();
  CefRefPtr<CefV8Context> second = frame->GetV8Context();
  args->SetBool(6, first.get() != second.get());
  args->SetBool(7, first->IsSame(second) && second->IsSame(context) &&
                       context->IsSame(first));
  Send(frame, m);
}

void TestApp::OnContextReleased(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("contextReleased");
  m->GetArgumentList()->SetString(0, frame->GetName());
  m->GetArgumentList()->SetBool(1, context->IsValid());
  // Script is forbidden here.
  const bool entered = context->Enter();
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

bool TestApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       CefProcessId source_process,
                                       CefRefPtr<CefProcessMessage> message) {
  const CefString name = message->GetName();
  CefRefPtr<CefListValue> in = message->GetArgumentList();
  if (name == CefString("Eval")) {
    CefRefPtr<CefV8Context> context = frame->GetV8Context();
    if (!context)
      return false;
    CefRefPtr<CefV8Value> retval;
    CefRefPtr<CefV8Exception> exception;
    const int start_line = in->GetType(2) == VTYPE_INT ? in->GetInt(2) : 0;
    const bool ok = context->Eval(in->GetString(0), in->GetString(1),
                                  start_line, retval, exception);
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("evalResult");
    CefRefPtr<CefListValue> args = out->GetArgumentList();
    args->SetBool(0, ok);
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
  if (name == CefString("Echo")) {
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create("echo");
    CefRefPtr<CefListValue> args = out->GetArgumentList();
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
        default:
          args->SetNull(i);
          break;
      }
    }
    Send(frame, out);
    CefRefPtr<CefProcessMessage> sent = CefProcessMessage::Create("echoSent");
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
    args->SetInt(7, static_cast<int>(identifiers.size()));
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
    Send(frame, info);
    if (!region || !region->IsValid())
      return true;
    CefRefPtr<CefSharedProcessMessageBuilder> builder =
        CefSharedProcessMessageBuilder::Create("sharedEcho", region->Size());
    if (!builder->IsValid())
      return true;
    std::memcpy(builder->Memory(), region->Memory(), region->Size());
    CefRefPtr<CefProcessMessage> out = builder->Build();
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
    args->SetBool(2, in->SetString(0, "changed"));
    args->SetString(3, in->GetString(0));
    args->SetBool(4, in->SetSize(0));
    args->SetInt(5, static_cast<int>(in->GetSize()));
    args->SetBool(6, in->Remove(0) || in->Clear() || in->SetNull(0));
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    args->SetBool(7, copy->IsReadOnly());
    args->SetBool(8, copy->GetArgumentList()->SetInt(0, 1));
    Send(frame, out);
    return true;
  }
  return false;
}
