// CefListValue, CefDictionaryValue and CefProcessMessage of the stand-in,
// and the conversion of argument lists to and from the channel's form.
#ifndef CEFSIM_RUNTIME_VALUES_IMPL_H_
#define CEFSIM_RUNTIME_VALUES_IMPL_H_

#include <string>
#include <variant>
#include <vector>

#include "cefsim/channel/wire_codec.h"
#include "cefsim/runtime/absent/absent_features.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace cefsim {

class ListValueImpl : public AbsentListValue {
 public:
  ListValueImpl() = default;

  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override { return read_only_; }
  bool SetSize(size_t size) override;
  size_t GetSize() override { return entries_.size(); }
  bool Clear() override;
  bool Remove(size_t index) override;
  CefValueType GetType(size_t index) override;
  bool GetBool(size_t index) override;
  int GetInt(size_t index) override;
  double GetDouble(size_t index) override;
  CefString GetString(size_t index) override;
  bool SetNull(size_t index) override;
  bool SetBool(size_t index, bool value) override;
  bool SetInt(size_t index, int value) override;
  bool SetDouble(size_t index, double value) override;
  bool SetString(size_t index, const CefString& value) override;

  // The entry kinds match the channel's value list one to one. Strings
  // arriving from the host are kept as a list keeps them too.
  WireValueList ToWire() const { return entries_; }
  WireValueList TakeWire() { return std::move(entries_); }
  void FromWire(const WireValueList& values);
  // As CEF hands a received message's list over: every change fails.
  void MakeReadOnly() { read_only_ = true; }

 private:
  template <class T>
  bool Set(size_t index, T value);

  WireValueList entries_;
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

class DictionaryValueImpl : public AbsentDictionaryValue {
 public:
  // An empty dictionary: nothing a sub-process is handed fills one.
  bool IsValid() override { return true; }

 private:
  IMPLEMENT_REFCOUNTING(DictionaryValueImpl);
};

class ProcessMessageImpl : public AbsentProcessMessage {
 public:
  explicit ProcessMessageImpl(const CefString& name);

  bool IsValid() override { return valid_; }
  bool IsReadOnly() override { return read_only_; }
  CefRefPtr<CefProcessMessage> Copy() override;
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override;

  WireValueList WireArgs() const { return args_->ToWire(); }
  // For a message being sent, which is used up: no copy of its strings.
  WireValueList TakeWireArgs() { return args_->TakeWire(); }
  void SetWireArgs(const WireValueList& args) { args_->FromWire(args); }
  // A message received from the browser: it and its list are read-only.
  void MakeReadOnly() {
    read_only_ = true;
    args_->MakeReadOnly();
  }
  // Sent: the message is used up.
  void Invalidate() { valid_ = false; }

 private:
  CefString name_;
  CefRefPtr<ListValueImpl> args_;
  bool valid_ = true;
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_VALUES_IMPL_H_
