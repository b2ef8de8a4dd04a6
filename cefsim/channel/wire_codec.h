// Encoding and decoding of the channel's frame bodies (see channel_protocol.h).
#ifndef CEFSIM_CHANNEL_WIRE_CODEC_H_
#define CEFSIM_CHANNEL_WIRE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cefsim/channel/channel_protocol.h"
#include "cefsim/channel/shared_region.h"

namespace cefsim {

// A value held by pointer so that values can nest, copied and compared by
// what it holds.
template <class T>
class WireBox {
 public:
  WireBox() : held_(std::make_unique<T>()) {}
  explicit WireBox(T value) : held_(std::make_unique<T>(std::move(value))) {}
  WireBox(const WireBox& that)
      : held_(that.held_ ? std::make_unique<T>(*that.held_)
                         : std::make_unique<T>()) {}
  // A moved-from box holds nothing: it may only be assigned or destroyed.
  WireBox(WireBox&& that) noexcept = default;
  WireBox& operator=(WireBox that) noexcept {
    std::swap(held_, that.held_);
    return *this;
  }
  ~WireBox() = default;

  T& operator*() { return *held_; }
  const T& operator*() const { return *held_; }
  T* operator->() { return held_.get(); }
  const T* operator->() const { return held_.get(); }
  friend bool operator==(const WireBox& a, const WireBox& b) {
    return *a.held_ == *b.held_;
  }

 private:
  std::unique_ptr<T> held_;
};

struct WireList;
struct WireDict;

// One entry of a value list, in the order of ValueKind.
using WireValue = std::variant<std::monostate, bool, int32_t, double,
                               std::u16string, WireBox<WireList>,
                               WireBox<WireDict>>;
using WireValueList = std::vector<WireValue>;

struct WireList {
  WireValueList items;
  friend bool operator==(const WireList&, const WireList&) = default;
};
// Entries in the dictionary's own order (by key, see values_impl.h).
struct WireDict {
  std::vector<std::pair<std::u16string, WireValue>> entries;
  friend bool operator==(const WireDict&, const WireDict&) = default;
};

inline WireValue WireListOf(WireValueList items) {
  return WireBox<WireList>(WireList{std::move(items)});
}
inline WireValue WireDictOf(
    std::vector<std::pair<std::u16string, WireValue>> entries) {
  return WireBox<WireDict>(WireDict{std::move(entries)});
}

// How deep |values| nests, the list itself counting 1.
size_t WireDepth(const WireValueList& values);

// UTF-16 text that a frame refers to instead of holding: read in pieces
// while the frame is written, so that a large text (a prompt of hundreds of
// megabytes) never has a second copy on its way out.
class WireText {
 public:
  // In UTF-16 units.
  virtual size_t length() const = 0;
  // Copies the units [from, from + count) to |out|.
  virtual void Read(size_t from, size_t count, char16_t* out) const = 0;

 protected:
  ~WireText() = default;
};

// A WireText over a string that outlives it.
class StringWireText final : public WireText {
 public:
  explicit StringWireText(const std::u16string& text) : text_(text) {}
  size_t length() const override { return text_.size(); }
  void Read(size_t from, size_t count, char16_t* out) const override {
    text_.copy(out, count, from);
  }

 private:
  const std::u16string& text_;
};

// Appends fields to a frame body. Strings from kReferencedUnits units on
// are not copied but referred to, as is every WireText: they must outlive
// the writer.
class WireWriter {
 public:
  static constexpr size_t kReferencedUnits = 4096;

  explicit WireWriter(MessageKind kind) { U8(static_cast<uint8_t>(kind)); }
  WireWriter(WireWriter&&) = default;
  WireWriter& operator=(WireWriter&&) = default;

  WireWriter& U8(uint8_t v);
  WireWriter& U32(uint32_t v);
  WireWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  WireWriter& F64(double v);
  WireWriter& String(const std::u16string& s);
  WireWriter& String(const WireText& text);
  WireWriter& StringList(const std::vector<std::u16string>& list);
  WireWriter& Values(const WireValueList& values);
  // A shared-memory region: its size, and a token by which the receiver
  // takes the region over (see shared_region.h). The region must outlive
  // the writer.
  WireWriter& Region(const SharedRegion& region);

  // Handles that go beside the body (POSIX: descriptors for SCM_RIGHTS).
  const std::vector<intptr_t>& attached() const { return attached_; }

  // The body's size in bytes.
  size_t size() const { return held_.size() + referred_bytes_; }

  // Hands the body over in order: |bytes(data, size)| for what is held or
  // referred to as it is, |text(source, length)| for a WireText, whose
  // units go out little-endian. Stops at the first false.
  template <class Bytes, class Text>
  bool Visit(Bytes&& bytes, Text&& text) const;

  // The whole body in one piece.
  std::vector<uint8_t> Flatten() const;

 private:
  void Value(const WireValue& value);

  // Goes into the body after the first |at| bytes held; exactly one of
  // |units| and |source| is set.
  struct Reference {
    size_t at;
    const char16_t* units;
    const WireText* source;
    size_t length;
  };

  std::vector<uint8_t> held_;
  std::vector<Reference> references_;
  size_t referred_bytes_ = 0;
  std::vector<intptr_t> attached_;
};

template <class Bytes, class Text>
bool WireWriter::Visit(Bytes&& bytes, Text&& text) const {
  size_t done = 0;
  for (const Reference& r : references_) {
    if (r.at > done && !bytes(held_.data() + done, r.at - done))
      return false;
    done = r.at;
    const bool ok =
        r.units ? bytes(reinterpret_cast<const uint8_t*>(r.units),
                        r.length * sizeof(char16_t))
                : text(*r.source, r.length);
    if (!ok)
      return false;
  }
  return done == held_.size() ||
         bytes(held_.data() + done, held_.size() - done);
}

// Reads fields from a frame body. Every read past the end, or of a bad
// value kind, marks the reader failed and yields a zero value; check ok()
// (and AtEnd()) once after reading all fields.
class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit WireReader(const std::vector<uint8_t>& body)
      : WireReader(body.data(), body.size()) {}
  // |handles| came beside the body; regions are taken from it.
  WireReader(const std::vector<uint8_t>& body, ReceivedHandles* handles)
      : WireReader(body.data(), body.size()) {
    handles_ = handles;
  }

  uint8_t U8();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  double F64();
  std::u16string String();
  std::vector<std::u16string> StringList();
  // Fails a list nested deeper than kMaxWireDepth.
  WireValueList Values();
  // Null, and the reader failed, when the region cannot be taken over.
  std::shared_ptr<SharedRegion> Region();

  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == size_; }

 private:
  bool Take(size_t n, const uint8_t** out);
  bool ReadValue(WireValue* out, size_t depth);
  WireValueList ReadList(size_t depth);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
  ReceivedHandles* handles_ = nullptr;
};

}  // namespace cefsim

#endif  // CEFSIM_CHANNEL_WIRE_CODEC_H_
