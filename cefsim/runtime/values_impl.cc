/*
 * Implements CEF's values, lists, dictionaries and process messages over trees of shared nodes. A
 * list or dictionary object is a handle: it owns the root of a tree, or refers to a node that a
 * container holds. Shared pointers keep a node's memory alive, while its detached mark tells
 * handles that it is no longer usable. Setters first take the incoming value, by moving or copying
 * its tree, then store it with Put, which detaches what it replaces. Getters copy simple values
 * out and hand out references to containers. Messages turn their argument list into wire values
 * for sending and rebuild a read-only list on receipt.
 */
#include "cefsim/runtime/values_impl.h"

#include <cmath>

namespace cefsim {
namespace {

// Lists and dictionaries keep their strings as UTF-8, so what they give back
// is the UTF-16 text with every unpaired surrogate replaced by U+FFFD.
std::u16string AsListKeepsIt(std::u16string text) {
  // One unit is replaced by one unit, so the length stays the same and the text can be edited in
  // place.
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Steps over the low half of a good pair; the next round would otherwise take it for an
      // unpaired surrogate and replace it.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      text[i] = 0xFFFD;
    }
  }
  return text;
}

// base::Value(double) stores 0 for NaN and the infinities.
double AsValueKeepsIt(double v) { return std::isfinite(v) ? v : 0.0; }

// Builds the form in which dictionaries store and look up keys. The text is cleaned first, so keys
// that differ only in unpaired surrogates become one key: a lone 0xD800 and a lone 0xDC00 both end
// up as EF BF BD.
std::string Utf8Key(const std::u16string& text) {
  const std::u16string kept = AsListKeepsIt(text);
  std::string out;
  out.reserve(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    uint32_t c = kept[i];
    // After the cleaning a high surrogate is followed by its low half, so the next unit needs no
    // range check. For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 plus 0x10000 gives 0x1F600,
    // written below as F0 9F 98 80.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < kept.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (kept[i + 1] - 0xDC00);
      ++i;
    }
    // Shifts bind tighter than &, and & tighter than |, so each byte is its marker bits or'ed with
    // a slice of the code point. U+20AC takes the three-byte branch and gives E2 82 AC.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Keys are made by Utf8Key, so they are well-formed.
std::u16string Utf16Key(const std::string& key) {
  std::u16string out;
  for (size_t i = 0; i < key.size();) {
    const auto b = static_cast<unsigned char>(key[i]);
    uint32_t c;
    size_t n;
    // The lead byte alone decides the length n and which of its bits belong to the code point.
    // Nothing is validated here, so this holds only for keys that came from Utf8Key.
    if (b < 0x80) {
      c = b, n = 1;
    } else if (b < 0xE0) {
      c = b & 0x1F, n = 2;
    } else if (b < 0xF0) {
      c = b & 0x0F, n = 3;
    } else {
      c = b & 0x07, n = 4;
    }
    // Each following byte adds six bits. The size check keeps the read inside the key.
    for (size_t k = 1; k < n && i + k < key.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(key[i + k]) & 0x3F);
    i += n;
    // Code points above the 16-bit range go back to a surrogate pair: 0x1F600 less 0x10000 is
    // 0xF600, whose upper bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// The kind of each ValueEntry alternative, in the order of the variant.
constexpr CefValueType kTypes[] = {VTYPE_NULL,   VTYPE_BOOL, VTYPE_INT,
                                   VTYPE_DOUBLE, VTYPE_STRING, VTYPE_LIST,
                                   VTYPE_DICTIONARY};

// Gives the state shared by all handles on a container, or null for a simple value; Detach relies
// on the null to skip entries that hold no node. The pointer leads into the node, so it lasts only
// as long as the node does.
NodeState* StateOf(const ValueEntry& entry) {
  if (const auto* list = std::get_if<std::shared_ptr<ListNode>>(&entry))
    return &(*list)->state;
  if (const auto* dict = std::get_if<std::shared_ptr<DictNode>>(&entry))
    return &(*dict)->state;
  return nullptr;
}

// Removed from its parent, or its owner went: the container and all it
// holds turn invalid for whoever still refers to them.
void Detach(const ValueEntry& entry) {
  NodeState* state = StateOf(entry);
  if (!state)
    return;
  // The nodes stay linked and keep their items; only the mark changes, and handles check it in
  // Usable.
  state->detached = true;
  // The parent is a plain pointer and the parent node may be freed before this one, so the link
  // must not outlive the removal.
  state->parent = nullptr;
  // A non-null state means a list or a dictionary, which is why the else branch can use std::get
  // without a check.
  if (const auto* list = std::get_if<std::shared_ptr<ListNode>>(&entry)) {
    for (const ValueEntry& item : (*list)->items)
      Detach(item);
  } else {
    for (const auto& item :
         std::get<std::shared_ptr<DictNode>>(entry)->items)
      Detach(item.second);
  }
}

// Copies a whole tree into new nodes, so later changes on either side do not show on the other.
// |parent| becomes the parent of the top node; pass null to get a root. Each child is given the
// address of its new parent's state, which stays put because the node lives on the heap.
ValueEntry DeepCopy(const ValueEntry& entry, const NodeState* parent) {
  if (const auto* list = std::get_if<std::shared_ptr<ListNode>>(&entry)) {
    auto copy = std::make_shared<ListNode>();
    copy->state.parent = parent;
    copy->items.reserve((*list)->items.size());
    for (const ValueEntry& item : (*list)->items)
      copy->items.push_back(DeepCopy(item, &copy->state));
    return copy;
  }
  if (const auto* dict = std::get_if<std::shared_ptr<DictNode>>(&entry)) {
    auto copy = std::make_shared<DictNode>();
    copy->state.parent = parent;
    for (const auto& [key, item] : (*dict)->items)
      copy->items.emplace(key, DeepCopy(item, &copy->state));
    return copy;
  }
  // Simple values have no node, so copying the variant is enough.
  return entry;
}

// Compares by content and type, not by node. An int 1 and a double 1.0 are different alternatives
// and so unequal. Lists must match item by item in order.
bool Equal(const ValueEntry& a, const ValueEntry& b) {
  if (a.index() != b.index())
    return false;
  if (const auto* list = std::get_if<std::shared_ptr<ListNode>>(&a)) {
    const auto& other = std::get<std::shared_ptr<ListNode>>(b);
    if ((*list)->items.size() != other->items.size())
      return false;
    for (size_t i = 0; i < other->items.size(); ++i) {
      if (!Equal((*list)->items[i], other->items[i]))
        return false;
    }
    return true;
  }
  if (const auto* dict = std::get_if<std::shared_ptr<DictNode>>(&a)) {
    const auto& other = std::get<std::shared_ptr<DictNode>>(b);
    if ((*dict)->items.size() != other->items.size())
      return false;
    // Walks both dictionaries in step, which relies on equal key sets being iterated in the same
    // order. The sizes were found equal above, so |it| does not pass the end.
    auto it = other->items.begin();
    for (const auto& [key, item] : (*dict)->items) {
      if (key != it->first || !Equal(item, it->second))
        return false;
      ++it;
    }
    return true;
  }
  // Only simple values get here; the variant's own comparison would compare containers by pointer.
  return a == b;
}

// Whether |state| is |root| or lies inside it.
bool Within(const NodeState* state, const NodeState* root) {
  // Climbs the parent links up to the root, so those links must be right for every node that is
  // stored in a container.
  for (; state; state = state->parent) {
    if (state == root)
      return true;
  }
  return false;
}

// What a container under |into| takes for |node|, held by an object that
// owns it (|owns|) or refers to it: the node itself when it is a root that
// does not hold |into| (the object is then released), a copy otherwise.
template <class Node, class Object>
bool TakeNode(Object* object, const NodeState* into, ValueEntry* out) {
  // Null or invalid input is refused before anything changes, and |out| is left as it was.
  if (!object || !object->IsValid())
    return false;
  const std::shared_ptr<Node>& node = object->node();
  // Moving a node into its own subtree would make a cycle: putting a list into itself stores a
  // copy instead. An object that merely refers to a node also gives a copy, since that node still
  // belongs to another container.
  if (object->owns() && !Within(into, &node->state)) {
    // The container becomes the owner. The object has to give the node up, as its destructor would
    // otherwise detach a tree that now lives elsewhere.
    node->state.parent = into;
    object->Release();
    *out = node;
  } else {
    *out = DeepCopy(node, into);
  }
  return true;
}

// Builds the node tree for a received value, with the same cleaning of strings and doubles that
// the setters apply. |parent| is the state of the container the result is stored in.
ValueEntry FromWireValue(const WireValue& value, const NodeState* parent) {
  // The cast relies on ValueKind listing its kinds in the order of WireValue's alternatives.
  switch (static_cast<ValueKind>(value.index())) {
    case ValueKind::kNull:
      return std::monostate{};
    case ValueKind::kBool:
      return std::get<bool>(value);
    case ValueKind::kInt:
      return std::get<int32_t>(value);
    case ValueKind::kDouble:
      return AsValueKeepsIt(std::get<double>(value));
    case ValueKind::kString:
      return AsListKeepsIt(std::get<std::u16string>(value));
    case ValueKind::kList: {
      auto node = std::make_shared<ListNode>();
      node->state.parent = parent;
      for (const WireValue& item : std::get<WireBox<WireList>>(value)->items)
        node->items.push_back(FromWireValue(item, &node->state));
      return node;
    }
    case ValueKind::kDictionary: {
      auto node = std::make_shared<DictNode>();
      node->state.parent = parent;
      for (const auto& [key, item] :
           std::get<WireBox<WireDict>>(value)->entries) {
        // A key given twice keeps its last value, as Dict::Set does.
        ValueEntry& slot = node->items[Utf8Key(key)];
        // A new slot holds null, and Detach does nothing with it. For a repeated key this marks
        // the earlier container before it is overwritten.
        Detach(slot);
        slot = FromWireValue(item, &node->state);
      }
      return node;
    }
  }
  return std::monostate{};
}

// Declared ahead because MoveToWireValue falls back on it for simple values.
WireValue ToWireValue(const ValueEntry& entry);

// For a list being sent, which is used up: its strings are moved, not
// copied.
WireValue MoveToWireValue(ValueEntry& entry) {
  // Leaves the entry's string in a moved-from state, so the caller has to discard the tree
  // afterwards, as TakeWire does.
  if (auto* text = std::get_if<std::u16string>(&entry))
    return std::move(*text);
  if (auto* list = std::get_if<std::shared_ptr<ListNode>>(&entry)) {
    WireValueList items;
    items.reserve((*list)->items.size());
    for (ValueEntry& item : (*list)->items)
      items.push_back(MoveToWireValue(item));
    return WireListOf(std::move(items));
  }
  if (auto* dict = std::get_if<std::shared_ptr<DictNode>>(&entry)) {
    std::vector<std::pair<std::u16string, WireValue>> entries;
    entries.reserve((*dict)->items.size());
    // Keys cannot be moved: they are stored as UTF-8 and have to be converted for the wire.
    for (auto& [key, item] : (*dict)->items)
      entries.emplace_back(Utf16Key(key), MoveToWireValue(item));
    return WireDictOf(std::move(entries));
  }
  return ToWireValue(entry);
}

// The copying counterpart of MoveToWireValue: the tree is only read and stays usable.
WireValue ToWireValue(const ValueEntry& entry) {
  if (const auto* list = std::get_if<std::shared_ptr<ListNode>>(&entry)) {
    WireValueList items;
    items.reserve((*list)->items.size());
    for (const ValueEntry& item : (*list)->items)
      items.push_back(ToWireValue(item));
    return WireListOf(std::move(items));
  }
  if (const auto* dict = std::get_if<std::shared_ptr<DictNode>>(&entry)) {
    std::vector<std::pair<std::u16string, WireValue>> entries;
    entries.reserve((*dict)->items.size());
    for (const auto& [key, item] : (*dict)->items)
      entries.emplace_back(Utf16Key(key), ToWireValue(item));
    return WireDictOf(std::move(entries));
  }
  // The case numbers are positions in the ValueEntry variant, the same order that kTypes follows.
  // Containers were handled above, so what is left for the default is null.
  switch (entry.index()) {
    case 1:
      return std::get<bool>(entry);
    case 2:
      return std::get<int32_t>(entry);
    case 3:
      return std::get<double>(entry);
    case 4:
      return std::get<std::u16string>(entry);
    default:
      return std::monostate{};
  }
}

// Dictionaries left empty, at any depth below dictionaries, are dropped.
void RemoveEmptyDicts(DictNode* dict) {
  for (auto it = dict->items.begin(); it != dict->items.end();) {
    if (auto* sub = std::get_if<std::shared_ptr<DictNode>>(&it->second)) {
      // Children are pruned first, so a dictionary that becomes empty by it goes too. From {a: {b:
      // {}}, c: [{}]} first b is erased, then the now empty a; c stays with its content, because
      // lists are not entered. |dict| itself is kept even when nothing is left in it.
      RemoveEmptyDicts(sub->get());
      if ((*sub)->items.empty()) {
        it = dict->items.erase(it);
        continue;
      }
    }
    ++it;
  }
}

// Reads an entry without converting it. A missing entry or one of another type gives T's default,
// so asking for an int where a double 2.5 is stored returns 0, and asking for a container gives a
// null pointer.
template <class T>
T Get(const ValueEntry* entry) {
  const T* v = entry ? std::get_if<T>(entry) : nullptr;
  return v ? *v : T();
}

}  // namespace

// ListValueImpl -------------------------------------------------------------

ListValueImpl::ListValueImpl()
    : ListValueImpl(std::make_shared<ListNode>(), true, false) {}

// With |owner| the object answers for the node's lifetime as a root; without it the object is a
// reference to a node that some container holds. |read_only| concerns this handle, not the node.
ListValueImpl::ListValueImpl(std::shared_ptr<ListNode> node,
                             bool owner,
                             bool read_only)
    : node_(std::move(node)), owner_(owner), read_only_(read_only) {}

// Only an owner ends the tree. References to nested containers may still hold their nodes, and the
// mark turns them invalid. A reference that goes away changes nothing.
ListValueImpl::~ListValueImpl() {
  if (owns())
    Detach(node_);
}

// The object fails in two ways: it gave its content up itself, or the node was detached by whoever
// held it.
bool ListValueImpl::Usable() const {
  return !released_ && !node_->state.detached;
}

bool ListValueImpl::IsValid() { return Usable(); }

// True when both handles share one node, so two results of GetList for the same index are the same
// although they are different objects.
bool ListValueImpl::IsSame(CefRefPtr<CefListValue> that) {
  auto* impl = static_cast<ListValueImpl*>(that.get());
  return impl && Usable() && impl->Usable() && impl->node_ == node_;
}

bool ListValueImpl::IsEqual(CefRefPtr<CefListValue> that) {
  auto* impl = static_cast<ListValueImpl*>(that.get());
  return impl && Usable() && impl->Usable() &&
         Equal(ValueEntry(node_), ValueEntry(impl->node_));
}

// The copy is a root of its own and writable, even when taken from a read-only list.
CefRefPtr<CefListValue> ListValueImpl::Copy() {
  if (!Usable())
    return nullptr;
  return new ListValueImpl(
      std::get<std::shared_ptr<ListNode>>(DeepCopy(node_, nullptr)), true,
      false);
}

// The common read path: null for an unusable list or an index past the end. The pointer leads into
// the vector, so use it before the list is changed.
const ValueEntry* ListValueImpl::At(size_t index) const {
  if (!Usable() || index >= node_->items.size())
    return nullptr;
  return &node_->items[index];
}

// The common write path. A container passed in must already have this list's state as its parent,
// which TakeNode and DeepCopy take care of.
bool ListValueImpl::Put(size_t index, ValueEntry value) {
  if (!Writable())
    return false;
  // Writing past the end grows the list: index 5 on a list of two gives six entries, with 2 to 4
  // null.
  if (index >= node_->items.size())
    node_->items.resize(index + 1);  // new entries hold std::monostate: null
  // Handles on the container being replaced must turn invalid; after the assignment the node could
  // no longer be reached from here.
  Detach(node_->items[index]);
  node_->items[index] = std::move(value);
  return true;
}

bool ListValueImpl::SetSize(size_t size) {
  if (!Writable())
    return false;
  // Detaches the entries about to be cut off, while they can still be reached. When the list grows
  // the loop does not run.
  for (size_t i = size; i < node_->items.size(); ++i)
    Detach(node_->items[i]);
  node_->items.resize(size);
  return true;
}

size_t ListValueImpl::GetSize() { return Usable() ? node_->items.size() : 0; }

bool ListValueImpl::Clear() { return SetSize(0); }

bool ListValueImpl::Remove(size_t index) {
  if (!Writable() || index >= node_->items.size())
    return false;
  Detach(node_->items[index]);
  node_->items.erase(node_->items.begin() + static_cast<ptrdiff_t>(index));
  return true;
}

CefValueType ListValueImpl::GetType(size_t index) {
  const ValueEntry* entry = At(index);
  return entry ? kTypes[entry->index()] : VTYPE_INVALID;
}

// A container comes back as a reference, so changes through it reach this list. A simple value is
// a copy, and setting it leaves the list as it was.
CefRefPtr<CefValue> ListValueImpl::GetValue(size_t index) {
  const ValueEntry* entry = At(index);
  return entry ? new ValueImpl(*entry, read_only_) : nullptr;
}

bool ListValueImpl::GetBool(size_t index) { return Get<bool>(At(index)); }
int ListValueImpl::GetInt(size_t index) { return Get<int32_t>(At(index)); }
double ListValueImpl::GetDouble(size_t index) {
  return Get<double>(At(index));
}
CefString ListValueImpl::GetString(size_t index) {
  return CefString(Get<std::u16string>(At(index)));
}

// The returned object shares the node without owning it, and inherits this handle's read-only
// state, so a read-only list gives read-only children.
CefRefPtr<CefDictionaryValue> ListValueImpl::GetDictionary(size_t index) {
  const auto node = Get<std::shared_ptr<DictNode>>(At(index));
  return node ? new DictionaryValueImpl(node, false, read_only_) : nullptr;
}

CefRefPtr<CefListValue> ListValueImpl::GetList(size_t index) {
  const auto node = Get<std::shared_ptr<ListNode>>(At(index));
  return node ? new ListValueImpl(node, false, read_only_) : nullptr;
}

// Writable must be asked first: TakeFor can move a tree out of |value|, which must not happen when
// the list then refuses it.
bool ListValueImpl::SetValue(size_t index, CefRefPtr<CefValue> value) {
  ValueEntry entry;
  return Writable() && value &&
         static_cast<ValueImpl*>(value.get())->TakeFor(&node_->state,
                                                       &entry) &&
         Put(index, std::move(entry));
}

bool ListValueImpl::SetNull(size_t index) {
  return Put(index, std::monostate{});
}
bool ListValueImpl::SetBool(size_t index, bool value) {
  return Put(index, value);
}
bool ListValueImpl::SetInt(size_t index, int value) {
  return Put(index, static_cast<int32_t>(value));
}
bool ListValueImpl::SetDouble(size_t index, double value) {
  return Put(index, AsValueKeepsIt(value));
}
bool ListValueImpl::SetString(size_t index, const CefString& value) {
  return Put(index, AsListKeepsIt(value.ToString16()));
}

bool ListValueImpl::SetDictionary(size_t index,
                                  CefRefPtr<CefDictionaryValue> value) {
  // The order matters: taking the node may release the object passed in, so it comes after the
  // check for writing. If |value| refers to the very entry being replaced, it is copied before Put
  // detaches the old node.
  ValueEntry entry;
  return Writable() &&
         TakeNode<DictNode>(static_cast<DictionaryValueImpl*>(value.get()),
                            &node_->state, &entry) &&
         Put(index, std::move(entry));
}

bool ListValueImpl::SetList(size_t index, CefRefPtr<CefListValue> value) {
  ValueEntry entry;
  return Writable() &&
         TakeNode<ListNode>(static_cast<ListValueImpl*>(value.get()),
                            &node_->state, &entry) &&
         Put(index, std::move(entry));
}

// Does not check that the list is usable; ProcessMessageImpl::Copy does so before it calls this.
WireValueList ListValueImpl::ToWire() const {
  WireValueList values;
  values.reserve(node_->items.size());
  for (const ValueEntry& item : node_->items)
    values.push_back(ToWireValue(item));
  return values;
}

// Empties the list into wire values and makes this object invalid for good. An unusable list gives
// an empty result.
WireValueList ListValueImpl::TakeWire() {
  WireValueList values;
  if (!Usable())
    return values;
  values.reserve(node_->items.size());
  for (ValueEntry& item : node_->items)
    values.push_back(MoveToWireValue(item));
  // References to nested containers may still be around, and their strings have been moved away,
  // so they are turned invalid before the items are dropped.
  for (const ValueEntry& item : node_->items)
    Detach(item);
  node_->items.clear();
  released_ = true;
  return values;
}

// Replaces the content by writing to the node directly, not through Put, so no check for writing
// applies. Old nested containers are detached first.
void ListValueImpl::FromWire(const WireValueList& values) {
  for (const ValueEntry& item : node_->items)
    Detach(item);
  node_->items.clear();
  node_->items.reserve(values.size());
  for (const WireValue& value : values)
    node_->items.push_back(FromWireValue(value, &node_->state));
}

// DictionaryValueImpl -------------------------------------------------------

DictionaryValueImpl::DictionaryValueImpl()
    : DictionaryValueImpl(std::make_shared<DictNode>(), true, false) {}

DictionaryValueImpl::DictionaryValueImpl(std::shared_ptr<DictNode> node,
                                         bool owner,
                                         bool read_only)
    : node_(std::move(node)), owner_(owner), read_only_(read_only) {}

// As for lists: an owner detaches the tree, so references to nested containers turn invalid; a
// reference just lets go of the node.
DictionaryValueImpl::~DictionaryValueImpl() {
  if (owns())
    Detach(node_);
}

bool DictionaryValueImpl::Usable() const {
  return !released_ && !node_->state.detached;
}

bool DictionaryValueImpl::IsValid() { return Usable(); }

bool DictionaryValueImpl::IsSame(CefRefPtr<CefDictionaryValue> that) {
  auto* impl = static_cast<DictionaryValueImpl*>(that.get());
  return impl && Usable() && impl->Usable() && impl->node_ == node_;
}

bool DictionaryValueImpl::IsEqual(CefRefPtr<CefDictionaryValue> that) {
  auto* impl = static_cast<DictionaryValueImpl*>(that.get());
  return impl && Usable() && impl->Usable() &&
         Equal(ValueEntry(node_), ValueEntry(impl->node_));
}

CefRefPtr<CefDictionaryValue> DictionaryValueImpl::Copy(
    bool exclude_empty_children) {
  if (!Usable())
    return nullptr;
  auto copy = std::get<std::shared_ptr<DictNode>>(DeepCopy(node_, nullptr));
  // Pruning works on the fresh copy, so the source is untouched, and no Detach is needed because
  // no handle refers to the copy's nodes yet.
  if (exclude_empty_children)
    RemoveEmptyDicts(copy.get());
  return new DictionaryValueImpl(copy, true, false);
}

size_t DictionaryValueImpl::GetSize() {
  return Usable() ? node_->items.size() : 0;
}

bool DictionaryValueImpl::Clear() {
  if (!Writable())
    return false;
  // Has to come before the clear, which drops the last way to reach the nested nodes from here.
  for (const auto& item : node_->items)
    Detach(item.second);
  node_->items.clear();
  return true;
}

bool DictionaryValueImpl::HasKey(const CefString& key) {
  return At(key) != nullptr;
}

// Appends to |keys| without clearing it. The names are the stored ones, so a key set with an
// unpaired surrogate comes back with U+FFFD in its place.
bool DictionaryValueImpl::GetKeys(KeyList& keys) {
  if (!Usable())
    return false;
  for (const auto& item : node_->items)
    keys.push_back(CefString(Utf16Key(item.first)));
  return true;
}

bool DictionaryValueImpl::Remove(const CefString& key) {
  if (!Writable())
    return false;
  auto it = node_->items.find(Utf8Key(key.ToString16()));
  if (it == node_->items.end())
    return false;
  Detach(it->second);
  node_->items.erase(it);
  return true;
}

// The common read path. The key goes through the same conversion as in Put, so a name that was
// changed on storing is still found by its original spelling. A key holding null gives a non-null
// entry, which is how HasKey tells it from a missing one.
const ValueEntry* DictionaryValueImpl::At(const CefString& key) const {
  if (!Usable())
    return nullptr;
  auto it = node_->items.find(Utf8Key(key.ToString16()));
  return it == node_->items.end() ? nullptr : &it->second;
}

bool DictionaryValueImpl::Put(const CefString& key, ValueEntry value) {
  if (!Writable())
    return false;
  // Creates a null entry for a new key, which Detach ignores; for a known key the old container is
  // detached before it is overwritten.
  ValueEntry& slot = node_->items[Utf8Key(key.ToString16())];
  Detach(slot);
  slot = std::move(value);
  return true;
}

CefValueType DictionaryValueImpl::GetType(const CefString& key) {
  const ValueEntry* entry = At(key);
  return entry ? kTypes[entry->index()] : VTYPE_INVALID;
}

CefRefPtr<CefValue> DictionaryValueImpl::GetValue(const CefString& key) {
  const ValueEntry* entry = At(key);
  return entry ? new ValueImpl(*entry, read_only_) : nullptr;
}

bool DictionaryValueImpl::GetBool(const CefString& key) {
  return Get<bool>(At(key));
}
int DictionaryValueImpl::GetInt(const CefString& key) {
  return Get<int32_t>(At(key));
}
double DictionaryValueImpl::GetDouble(const CefString& key) {
  return Get<double>(At(key));
}
CefString DictionaryValueImpl::GetString(const CefString& key) {
  return CefString(Get<std::u16string>(At(key)));
}

CefRefPtr<CefDictionaryValue> DictionaryValueImpl::GetDictionary(
    const CefString& key) {
  const auto node = Get<std::shared_ptr<DictNode>>(At(key));
  return node ? new DictionaryValueImpl(node, false, read_only_) : nullptr;
}

CefRefPtr<CefListValue> DictionaryValueImpl::GetList(const CefString& key) {
  const auto node = Get<std::shared_ptr<ListNode>>(At(key));
  return node ? new ListValueImpl(node, false, read_only_) : nullptr;
}

bool DictionaryValueImpl::SetValue(const CefString& key,
                                   CefRefPtr<CefValue> value) {
  // As in the list: the check for writing comes first, since TakeFor can move the tree out of
  // |value|.
  ValueEntry entry;
  return Writable() && value &&
         static_cast<ValueImpl*>(value.get())->TakeFor(&node_->state,
                                                       &entry) &&
         Put(key, std::move(entry));
}

bool DictionaryValueImpl::SetNull(const CefString& key) {
  return Put(key, std::monostate{});
}
bool DictionaryValueImpl::SetBool(const CefString& key, bool value) {
  return Put(key, value);
}
bool DictionaryValueImpl::SetInt(const CefString& key, int value) {
  return Put(key, static_cast<int32_t>(value));
}
bool DictionaryValueImpl::SetDouble(const CefString& key, double value) {
  return Put(key, AsValueKeepsIt(value));
}
bool DictionaryValueImpl::SetString(const CefString& key,
                                    const CefString& value) {
  return Put(key, AsListKeepsIt(value.ToString16()));
}

bool DictionaryValueImpl::SetDictionary(const CefString& key,
                                        CefRefPtr<CefDictionaryValue> value) {
  // TakeNode can release |value|, so it runs only once this dictionary is known to accept writes.
  ValueEntry entry;
  return Writable() &&
         TakeNode<DictNode>(static_cast<DictionaryValueImpl*>(value.get()),
                            &node_->state, &entry) &&
         Put(key, std::move(entry));
}

bool DictionaryValueImpl::SetList(const CefString& key,
                                  CefRefPtr<CefListValue> value) {
  ValueEntry entry;
  return Writable() &&
         TakeNode<ListNode>(static_cast<ListValueImpl*>(value.get()),
                            &node_->state, &entry) &&
         Put(key, std::move(entry));
}

// ValueImpl -----------------------------------------------------------------

ValueImpl::ValueImpl(const ValueEntry& entry, bool read_only) {
  // Wraps an entry read from a container. Lists and dictionaries become references to the same
  // node, so edits through them reach the container.
  if (const auto* list = std::get_if<std::shared_ptr<ListNode>>(&entry)) {
    list_ = new ListValueImpl(*list, false, read_only);
  } else if (const auto* dict =
                 std::get_if<std::shared_ptr<DictNode>>(&entry)) {
    dict_ = new DictionaryValueImpl(*dict, false, read_only);
  } else {
    simple_ = entry;  // a copy, writable
  }
}

// Only a held container can turn invalid; a simple value has no owner that could go away.
bool ValueImpl::IsValid() {
  if (list_)
    return list_->IsValid();
  if (dict_)
    return dict_->IsValid();
  return true;
}

bool ValueImpl::IsOwned() {
  if (list_)
    return list_->IsOwned();
  if (dict_)
    return dict_->IsOwned();
  return false;
}

bool ValueImpl::IsReadOnly() {
  if (list_)
    return list_->IsReadOnly();
  if (dict_)
    return dict_->IsReadOnly();
  return read_only_;
}

// Two different value objects are the same only when they hold handles on one node. Simple values
// are the same only as the same object; for a value of another kind the list or dictionary gets
// null and answers false.
bool ValueImpl::IsSame(CefRefPtr<CefValue> that) {
  auto* impl = static_cast<ValueImpl*>(that.get());
  if (!impl)
    return false;
  if (impl == this)
    return true;
  if (list_)
    return list_->IsSame(impl->list_);
  if (dict_)
    return dict_->IsSame(impl->dict_);
  return false;
}

// Compares content, so handles on different nodes can be equal. An invalid value equals nothing,
// not even itself.
bool ValueImpl::IsEqual(CefRefPtr<CefValue> that) {
  auto* impl = static_cast<ValueImpl*>(that.get());
  return impl && IsValid() && impl->IsValid() &&
         Equal(Snapshot(), impl->Snapshot());
}

// Gives an entry independent of this object: containers are copied deeply as roots. One that is no
// longer valid yields null.
ValueEntry ValueImpl::Snapshot() const {
  if (list_)
    return list_->IsValid() ? DeepCopy(list_->node(), nullptr) : ValueEntry();
  if (dict_)
    return dict_->IsValid() ? DeepCopy(dict_->node(), nullptr) : ValueEntry();
  return simple_;
}

CefRefPtr<CefValue> ValueImpl::Copy() {
  CefRefPtr<ValueImpl> copy = new ValueImpl();
  const ValueEntry entry = Snapshot();
  // The snapshot's nodes are new, so the copy can own them and is writable. Copying a value whose
  // container is invalid gives a null value.
  if (const auto* list = std::get_if<std::shared_ptr<ListNode>>(&entry))
    copy->list_ = new ListValueImpl(*list, true, false);
  else if (const auto* dict = std::get_if<std::shared_ptr<DictNode>>(&entry))
    copy->dict_ = new DictionaryValueImpl(*dict, true, false);
  else
    copy->simple_ = entry;
  return copy;
}

CefValueType ValueImpl::GetType() {
  if (list_)
    return VTYPE_LIST;
  if (dict_)
    return VTYPE_DICTIONARY;
  return kTypes[simple_.index()];
}

bool ValueImpl::GetBool() { return Get<bool>(&simple_); }
int ValueImpl::GetInt() { return Get<int32_t>(&simple_); }
double ValueImpl::GetDouble() { return Get<double>(&simple_); }
CefString ValueImpl::GetString() {
  return CefString(Get<std::u16string>(&simple_));
}

// Every setter comes through here. Clearing both handles first keeps at most one of list,
// dictionary and simple content in use, as the other methods look at |list_| and |dict_| before
// |simple_|. Read-only state comes from the held container when there is one.
bool ValueImpl::SetSimple(ValueEntry value) {
  if (IsReadOnly())
    return false;
  list_ = nullptr;
  dict_ = nullptr;
  simple_ = std::move(value);
  return true;
}

bool ValueImpl::SetNull() { return SetSimple(std::monostate{}); }
bool ValueImpl::SetBool(bool value) { return SetSimple(value); }
bool ValueImpl::SetInt(int value) {
  return SetSimple(static_cast<int32_t>(value));
}
bool ValueImpl::SetDouble(double value) {
  return SetSimple(AsValueKeepsIt(value));
}
bool ValueImpl::SetString(const CefString& value) {
  return SetSimple(AsListKeepsIt(value.ToString16()));
}

// As CEF's: the value holds the object it is given.
bool ValueImpl::SetDictionary(CefRefPtr<CefDictionaryValue> value) {
  if (IsReadOnly())
    return false;
  // Drops the old content first. |value| keeps its own reference, so setting the dictionary
  // already held is fine. A null |value| leaves a null value behind.
  SetSimple(std::monostate{});
  dict_ = static_cast<DictionaryValueImpl*>(value.get());
  return true;
}

bool ValueImpl::SetList(CefRefPtr<CefListValue> value) {
  if (IsReadOnly())
    return false;
  // Same order as in SetDictionary: the reset would wipe |list_| if it came after the assignment.
  SetSimple(std::monostate{});
  list_ = static_cast<ListValueImpl*>(value.get());
  return true;
}

// Gives |out| what a container with state |into| should store. Called by the SetValue methods of
// both containers, which follow it with Put.
bool ValueImpl::TakeFor(const NodeState* into, ValueEntry* out) {
  if (list_) {
    if (!TakeNode<ListNode>(list_.get(), into, out))
      return false;
    // The old handle may have been released, so the value goes on as a reference to the stored
    // node, be it the moved one or the copy. Changes made through the value afterwards show in the
    // container.
    list_ = new ListValueImpl(std::get<std::shared_ptr<ListNode>>(*out),
                              false, false);
    return true;
  }
  if (dict_) {
    if (!TakeNode<DictNode>(dict_.get(), into, out))
      return false;
    dict_ = new DictionaryValueImpl(
        std::get<std::shared_ptr<DictNode>>(*out), false, false);
    return true;
  }
  *out = simple_;
  return true;
}

// ProcessMessageImpl --------------------------------------------------------

ProcessMessageImpl::ProcessMessageImpl(const CefString& name)
    : name_(name), args_(new ListValueImpl()) {}

// A shared-memory message has no argument list: |args_| stays null, so the other methods must look
// at |shared_| before they use it.
ProcessMessageImpl::ProcessMessageImpl(const CefString& name,
                                       std::shared_ptr<SharedRegion> region)
    : name_(name), region_(std::move(region)), shared_(true) {}

CefRefPtr<ProcessMessageImpl> ProcessMessageImpl::ReceivedList(
    const std::u16string& name,
    const WireValueList& args) {
  CefRefPtr<ProcessMessageImpl> message = new ProcessMessageImpl(name);
  // The list is filled before it is made read-only. Getters pass that state on, so nested
  // containers are read-only too.
  message->args_->FromWire(args);
  message->args_->MakeReadOnly();
  return message;
}

// Sending takes the region or empties the list, so a message that has been sent is invalid.
bool ProcessMessageImpl::IsValid() {
  return shared_ ? region_ != nullptr : args_->IsValid();
}

bool ProcessMessageImpl::IsReadOnly() {
  return shared_ || args_->IsReadOnly();
}

CefRefPtr<CefProcessMessage> ProcessMessageImpl::Copy() {
  // CEF copies no shared-memory message.
  if (shared_ || !args_->IsValid())
    return nullptr;
  // Goes through the wire form, which copies the whole tree. The new message starts with an
  // ordinary list, so it is writable even when this one was received read-only.
  CefRefPtr<ProcessMessageImpl> copy = new ProcessMessageImpl(name_);
  copy->args_->FromWire(args_->ToWire());
  return copy;
}

CefRefPtr<CefListValue> ProcessMessageImpl::GetArgumentList() {
  return shared_ ? nullptr : args_.get();
}

CefRefPtr<CefSharedMemoryRegion> ProcessMessageImpl::GetSharedMemoryRegion() {
  // A new mapping each time in CEF; invalid once the region has been sent.
  return shared_ ? new SharedMemoryRegionImpl(region_) : nullptr;
}

void ProcessMessageImpl::TakeForSending(
    WireValueList* args,
    std::shared_ptr<SharedRegion>* region) {
  // Fills just one of the two outputs: the region for a shared message, the arguments otherwise.
  // Both are moved out, which leaves the message invalid.
  if (shared_) {
    *region = std::move(region_);
    region_ = nullptr;
    return;
  }
  *args = args_->TakeWire();
}

// SharedProcessMessageBuilderImpl -------------------------------------------

SharedProcessMessageBuilderImpl::SharedProcessMessageBuilderImpl(
    const CefString& name,
    size_t byte_size)
    : name_(name), region_(SharedRegion::Create(byte_size)) {}

CefRefPtr<CefProcessMessage> SharedProcessMessageBuilderImpl::Build() {
  // No region means it could not be created or an earlier Build took it, so a builder yields at
  // most one message.
  if (!region_)
    return nullptr;
  // The builder gives its region up: it is invalid from now on.
  CefRefPtr<CefProcessMessage> message =
      new ProcessMessageImpl(name_, std::move(region_));
  region_ = nullptr;
  return message;
}

}  // namespace cefsim

// The factories below are the static Create functions that CEF declares; each returns a new
// object, and a new value starts out as a writable owner or a plain null.
CefRefPtr<CefValue> CefValue::Create() { return new cefsim::ValueImpl(); }

CefRefPtr<CefListValue> CefListValue::Create() {
  return new cefsim::ListValueImpl();
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return new cefsim::DictionaryValueImpl();
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new cefsim::ProcessMessageImpl(name);
}

CefRefPtr<CefSharedProcessMessageBuilder>
CefSharedProcessMessageBuilder::Create(const CefString& name,
                                       size_t byte_size) {
  // A builder is returned even if its region could not be created; the failure then shows as a
  // null result from Build.
  return new cefsim::SharedProcessMessageBuilderImpl(name, byte_size);
}
