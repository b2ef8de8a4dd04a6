// CefValue, CefListValue, CefDictionaryValue, CefProcessMessage (with an
// argument list or a shared-memory region) and the shared-message builder of
// the stand-in, and the conversion of argument lists to and from the
// channel's form.
//
// Lists and dictionaries behave as CEF's do over base::Value:
// - a container made by Create or Copy owns its value (IsOwned false);
//   one got from another's GetList/GetDictionary/GetValue refers into it
//   (IsOwned true): changes through it show in the parent, and it turns
//   invalid once its entry is removed or replaced or the owner goes;
// - Set{List,Dictionary,Value} takes an owning container's value over (the
//   container passed turns invalid; a CefValue passed refers to the new
//   place) and copies one that refers into another;
// - a dictionary's keys are UTF-8 in byte order (base::Value::Dict is a
//   flat_map), so GetKeys lists them sorted; strings and keys lose unpaired
//   surrogates (U+FFFD);
// - a double that is NaN or infinite is stored as 0, as base::Value does.
#ifndef CEFSIM_RUNTIME_VALUES_IMPL_H_
#define CEFSIM_RUNTIME_VALUES_IMPL_H_

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cefsim/channel/shared_region.h"
#include "cefsim/channel/wire_codec.h"
#include "cefsim/runtime/absent/absent_features.h"
#include "include/cef_process_message.h"
#include "include/cef_shared_process_message_builder.h"
#include "include/cef_values.h"

namespace cefsim {

struct ListNode;
struct DictNode;
// One value, in the order of WireValue's alternatives.
using ValueEntry =
    std::variant<std::monostate, bool, int32_t, double, std::u16string,
                 std::shared_ptr<ListNode>, std::shared_ptr<DictNode>>;

// Where a container sits: in no parent (a root), or in one; detached once
// removed from it or once its owner went.
struct NodeState {
  const NodeState* parent = nullptr;
  bool detached = false;
};
struct ListNode {
  std::vector<ValueEntry> items;
  NodeState state;
};
struct DictNode {
  std::map<std::string, ValueEntry> items;  // UTF-8 keys, byte order
  NodeState state;
};

class ListValueImpl : public AbsentListValue {
 public:
  // A new, empty list that owns its value.
  ListValueImpl();
  ListValueImpl(std::shared_ptr<ListNode> node, bool owner, bool read_only);
  ~ListValueImpl() override;

  bool IsValid() override;
  bool IsOwned() override { return !owner_; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefListValue> that) override;
  bool IsEqual(CefRefPtr<CefListValue> that) override;
  CefRefPtr<CefListValue> Copy() override;
  bool SetSize(size_t size) override;
  size_t GetSize() override;
  bool Clear() override;
  bool Remove(size_t index) override;
  CefValueType GetType(size_t index) override;
  CefRefPtr<CefValue> GetValue(size_t index) override;
  bool GetBool(size_t index) override;
  int GetInt(size_t index) override;
  double GetDouble(size_t index) override;
  CefString GetString(size_t index) override;
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) override;
  CefRefPtr<CefListValue> GetList(size_t index) override;
  bool SetValue(size_t index, CefRefPtr<CefValue> value) override;
  bool SetNull(size_t index) override;
  bool SetBool(size_t index, bool value) override;
  bool SetInt(size_t index, int value) override;
  bool SetDouble(size_t index, double value) override;
  bool SetString(size_t index, const CefString& value) override;
  bool SetDictionary(size_t index,
                     CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override;

  // The channel's form, nested containers included.
  WireValueList ToWire() const;
  // For a list being sent: its values, moved out; the list is invalid
  // from now on, as CEF's once its message is sent.
  WireValueList TakeWire();
  void FromWire(const WireValueList& values);
  // As CEF hands a received message's list over: every change fails.
  void MakeReadOnly() { read_only_ = true; }
  // Taken over by another container: this object is invalid from now on.
  void Release() { released_ = true; }
  // Made by Create or Copy, and not yet taken over.
  bool owns() const { return owner_ && !released_; }

  const std::shared_ptr<ListNode>& node() const { return node_; }

 private:
  bool Usable() const;
  bool Writable() const { return Usable() && !read_only_; }
  const ValueEntry* At(size_t index) const;
  bool Put(size_t index, ValueEntry value);

  std::shared_ptr<ListNode> node_;
  bool owner_;
  bool read_only_;
  bool released_ = false;

  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

class DictionaryValueImpl : public AbsentDictionaryValue {
 public:
  DictionaryValueImpl();
  DictionaryValueImpl(std::shared_ptr<DictNode> node,
                      bool owner,
                      bool read_only);
  ~DictionaryValueImpl() override;

  bool IsValid() override;
  bool IsOwned() override { return !owner_; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefDictionaryValue> that) override;
  bool IsEqual(CefRefPtr<CefDictionaryValue> that) override;
  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override;
  size_t GetSize() override;
  bool Clear() override;
  bool HasKey(const CefString& key) override;
  bool GetKeys(KeyList& keys) override;
  bool Remove(const CefString& key) override;
  CefValueType GetType(const CefString& key) override;
  CefRefPtr<CefValue> GetValue(const CefString& key) override;
  bool GetBool(const CefString& key) override;
  int GetInt(const CefString& key) override;
  double GetDouble(const CefString& key) override;
  CefString GetString(const CefString& key) override;
  CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) override;
  CefRefPtr<CefListValue> GetList(const CefString& key) override;
  bool SetValue(const CefString& key, CefRefPtr<CefValue> value) override;
  bool SetNull(const CefString& key) override;
  bool SetBool(const CefString& key, bool value) override;
  bool SetInt(const CefString& key, int value) override;
  bool SetDouble(const CefString& key, double value) override;
  bool SetString(const CefString& key, const CefString& value) override;
  bool SetDictionary(const CefString& key,
                     CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override;

  void Release() { released_ = true; }
  bool owns() const { return owner_ && !released_; }
  const std::shared_ptr<DictNode>& node() const { return node_; }

 private:
  bool Usable() const;
  bool Writable() const { return Usable() && !read_only_; }
  const ValueEntry* At(const CefString& key) const;
  bool Put(const CefString& key, ValueEntry value);

  std::shared_ptr<DictNode> node_;
  bool owner_;
  bool read_only_;
  bool released_ = false;

  IMPLEMENT_REFCOUNTING(DictionaryValueImpl);
};

// A CefValue holds a simple value, or a list or dictionary object as CEF's
// does (GetList gives that object back).
class ValueImpl : public CefValue {
 public:
  ValueImpl() = default;
  // What a container's GetValue gives for |entry|: a copy of a simple
  // value, a reference to a nested container.
  ValueImpl(const ValueEntry& entry, bool read_only);

  bool IsValid() override;
  bool IsOwned() override;
  bool IsReadOnly() override;
  bool IsSame(CefRefPtr<CefValue> that) override;
  bool IsEqual(CefRefPtr<CefValue> that) override;
  CefRefPtr<CefValue> Copy() override;
  CefValueType GetType() override;
  bool GetBool() override;
  int GetInt() override;
  double GetDouble() override;
  CefString GetString() override;
  CefRefPtr<CefBinaryValue> GetBinary() override { return nullptr; }
  CefRefPtr<CefDictionaryValue> GetDictionary() override { return dict_; }
  CefRefPtr<CefListValue> GetList() override { return list_; }
  bool SetNull() override;
  bool SetBool(bool value) override;
  bool SetInt(int value) override;
  bool SetDouble(double value) override;
  bool SetString(const CefString& value) override;
  bool SetBinary(CefRefPtr<CefBinaryValue>) override { return false; }
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(CefRefPtr<CefListValue> value) override;

  // What a container under |into| takes when this value is set into it;
  // this value then refers to the new place, as CEF's does.
  bool TakeFor(const NodeState* into, ValueEntry* out);
  // The whole value as an entry (containers copied).
  ValueEntry Snapshot() const;

 private:
  bool SetSimple(ValueEntry value);

  ValueEntry simple_;
  CefRefPtr<ListValueImpl> list_;
  CefRefPtr<DictionaryValueImpl> dict_;
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(ValueImpl);
};

class ProcessMessageImpl : public AbsentProcessMessage {
 public:
  // A message with an (empty) argument list.
  explicit ProcessMessageImpl(const CefString& name);
  // A message whose content is |region|.
  ProcessMessageImpl(const CefString& name,
                     std::shared_ptr<SharedRegion> region);

  // A message as it arrives from the other process: read-only.
  template <class Msg>
  static CefRefPtr<ProcessMessageImpl> Received(const Msg& m) {
    if constexpr (requires { m.region; })
      return new ProcessMessageImpl(CefString(m.name), m.region);
    else
      return ReceivedList(m.name, m.args);
  }
  static CefRefPtr<ProcessMessageImpl> ReceivedList(
      const std::u16string& name,
      const WireValueList& args);

  bool IsValid() override;
  bool IsReadOnly() override;
  CefRefPtr<CefProcessMessage> Copy() override;
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override;
  CefRefPtr<CefSharedMemoryRegion> GetSharedMemoryRegion() override;

  // For a message being sent, which is used up: its arguments (no copy of
  // its strings), or its region.
  void TakeForSending(WireValueList* args,
                      std::shared_ptr<SharedRegion>* region);

  // The bytes of a shared-memory message; null for a list message.
  const std::shared_ptr<SharedRegion>& region() const { return region_; }

 private:
  CefString name_;
  CefRefPtr<ListValueImpl> args_;  // null for a shared-memory message
  std::shared_ptr<SharedRegion> region_;
  bool shared_ = false;

  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

class SharedMemoryRegionImpl : public CefSharedMemoryRegion {
 public:
  explicit SharedMemoryRegionImpl(std::shared_ptr<SharedRegion> region)
      : region_(std::move(region)) {}

  bool IsValid() override { return region_ != nullptr; }
  size_t Size() override { return region_ ? region_->size() : 0; }
  void* Memory() override { return region_ ? region_->memory() : nullptr; }

 private:
  std::shared_ptr<SharedRegion> region_;

  IMPLEMENT_REFCOUNTING(SharedMemoryRegionImpl);
};

class SharedProcessMessageBuilderImpl : public CefSharedProcessMessageBuilder {
 public:
  SharedProcessMessageBuilderImpl(const CefString& name, size_t byte_size);

  bool IsValid() override { return region_ != nullptr; }
  size_t Size() override { return region_ ? region_->size() : 0; }
  void* Memory() override { return region_ ? region_->memory() : nullptr; }
  CefRefPtr<CefProcessMessage> Build() override;

 private:
  CefString name_;
  std::shared_ptr<SharedRegion> region_;

  IMPLEMENT_REFCOUNTING(SharedProcessMessageBuilderImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_VALUES_IMPL_H_
