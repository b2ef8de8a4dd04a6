/*
 * Turns typed fields into a little-endian byte body and back, without any field names or tags
 * outside value lists, so both sides must go through the fields in the same order. The writer
 * collects small fields in one buffer and notes where long texts belong; Visit later weaves the
 * two together. The reader moves one position forward through Take, and its first failure sticks,
 * so callers can read every field and check once. Value lists recurse on both sides, and the
 * reader bounds their depth.
 */
#include "cefsim/channel/wire_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace cefsim {

// UTF-16 units are referred to, and read, as the wire's little-endian bytes.
static_assert(std::endian::native == std::endian::little);

WireWriter& WireWriter::U8(uint8_t v) {
  held_.push_back(v);
  return *this;
}

// Lowest byte first: 0x01020304 goes out as 04 03 02 01.
WireWriter& WireWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i)
    held_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

WireWriter& WireWriter::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i)
    held_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return *this;
}

// The count is written first, so |at| in a reference lies just behind it and Visit puts the units
// there. A string of 4095 units is copied; one of 4096 adds only its 4-byte count to the buffer
// and 8192 bytes to the referred total.
WireWriter& WireWriter::String(const std::u16string& s) {
  U32(static_cast<uint32_t>(s.size()));
  if (s.size() >= kReferencedUnits) {
    references_.push_back({held_.size(), s.data(), nullptr, s.size()});
    referred_bytes_ += s.size() * sizeof(char16_t);
    return *this;
  }
  const size_t at = held_.size();
  held_.resize(at + s.size() * sizeof(char16_t));
  std::memcpy(held_.data() + at, s.data(), s.size() * sizeof(char16_t));
  return *this;
}

WireWriter& WireWriter::String(const WireText& text) {
  // Asked for once, so that the count, the reference and the total agree.
  const size_t length = text.length();
  U32(static_cast<uint32_t>(length));
  references_.push_back({held_.size(), nullptr, &text, length});
  referred_bytes_ += length * sizeof(char16_t);
  return *this;
}

std::vector<uint8_t> WireWriter::Flatten() const {
  std::vector<uint8_t> body;
  body.reserve(size());
  Visit(
      [&body](const uint8_t* data, size_t size) {
        body.insert(body.end(), data, data + size);
        return true;
      },
      [&body](const WireText& source, size_t length) {
        const size_t at = body.size();
        body.resize(at + length * sizeof(char16_t));
        // Read fills char16_t units, for which a place in the byte vector may not be aligned;
        // hence the buffer between.
        std::u16string units(length, u'\0');
        source.Read(0, length, units.data());
        std::memcpy(body.data() + at, units.data(), length * sizeof(char16_t));
        return true;
      });
  return body;
}

// Long strings are referred to inside |list| itself, so the list must outlive the writer, not just
// this call.
WireWriter& WireWriter::StringList(const std::vector<std::u16string>& list) {
  U32(static_cast<uint32_t>(list.size()));
  for (const auto& s : list)
    String(s);
  return *this;
}

WireWriter& WireWriter::Values(const WireValueList& values) {
  U32(static_cast<uint32_t>(values.size()));
  for (const auto& value : values)
    Value(value);
  return *this;
}

void WireWriter::Value(const WireValue& value) {
  // The variant's index doubles as the kind byte, so the alternatives of WireValue and the order
  // of ValueKind must change together.
  U8(static_cast<uint8_t>(value.index()));
  switch (static_cast<ValueKind>(value.index())) {
    case ValueKind::kNull:
      break;
    case ValueKind::kBool:
      U8(std::get<bool>(value) ? 1 : 0);
      break;
    case ValueKind::kInt:
      I32(std::get<int32_t>(value));
      break;
    case ValueKind::kDouble:
      F64(std::get<double>(value));
      break;
    case ValueKind::kString:
      String(std::get<std::u16string>(value));
      break;
    case ValueKind::kList:
      Values(std::get<WireBox<WireList>>(value)->items);
      break;
    case ValueKind::kDictionary: {
      const auto& entries = std::get<WireBox<WireDict>>(value)->entries;
      U32(static_cast<uint32_t>(entries.size()));
      for (const auto& [key, entry] : entries) {
        String(key);
        Value(entry);
      }
      break;
    }
  }
}

// Takes 16 bytes: the size, then the token, each with its low half first, as WireReader::Region
// expects. Each call asks for a new token, so a region written twice is handed over twice.
WireWriter& WireWriter::Region(const SharedRegion& region) {
  const uint64_t size = region.size();
  const uint64_t token = region.TokenForPeer(&attached_);
  U32(static_cast<uint32_t>(size)).U32(static_cast<uint32_t>(size >> 32));
  return U32(static_cast<uint32_t>(token))
      .U32(static_cast<uint32_t>(token >> 32));
}

namespace {

// How deep |value| nests: 0 for a simple value, 1 for a container holding
// simple values only.
size_t ValueDepth(const WireValue& value) {
  size_t below = 0;
  if (const auto* list = std::get_if<WireBox<WireList>>(&value)) {
    for (const WireValue& item : (*list)->items)
      below = std::max(below, ValueDepth(item));
  } else if (const auto* dict = std::get_if<WireBox<WireDict>>(&value)) {
    for (const auto& entry : (*dict)->entries)
      below = std::max(below, ValueDepth(entry.second));
  } else {
    // A simple value skips the + 1 below; an empty container still counts 1.
    return 0;
  }
  return below + 1;
}

}  // namespace

// Counts as ReadList does, so the result can be held against kMaxWireDepth before sending. For a
// list with a number and a list of numbers, ValueDepth gives 0 and 1, and the result is 2; an
// empty list gives 1.
size_t WireDepth(const WireValueList& values) {
  size_t deepest = 0;
  for (const WireValue& value : values)
    deepest = std::max(deepest, ValueDepth(value));
  return deepest + 1;
}

bool WireReader::Take(size_t n, const uint8_t** out) {
  // |pos_| never passes |size_|, so the subtraction cannot wrap, whereas pos_ + n could for a huge
  // |n|. A failed read leaves the position where it was.
  if (!ok_ || size_ - pos_ < n) {
    ok_ = false;
    return false;
  }
  *out = data_ + pos_;
  pos_ += n;
  return true;
}

uint8_t WireReader::U8() {
  const uint8_t* p;
  return Take(1, &p) ? p[0] : 0;
}

uint32_t WireReader::U32() {
  const uint8_t* p;
  if (!Take(4, &p))
    return 0;
  // Without the casts a byte would be promoted to int, and shifting it by 24 could reach the sign
  // bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

double WireReader::F64() {
  const uint8_t* p;
  if (!Take(8, &p))
    return 0;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = bits << 8 | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::u16string WireReader::String() {
  const uint32_t count = U32();
  const uint8_t* p;
  // Checked against what is left before allocating, so that a bad count
  // cannot ask for gigabytes.
  if (!ok_ || (size_ - pos_) / 2 < count || !Take(size_t{count} * 2, &p)) {
    ok_ = false;
    return {};
  }
  std::u16string s(count, u'\0');
  std::memcpy(s.data(), p, size_t{count} * 2);
  return s;
}

std::vector<std::u16string> WireReader::StringList() {
  const uint32_t count = U32();
  std::vector<std::u16string> list;
  // Each string takes at least its 4-byte count.
  if (!ok_ || (size_ - pos_) / 4 < count) {
    ok_ = false;
    return list;
  }
  list.reserve(count);
  // Stops at the first bad string, so a failed reader may return a partial list.
  for (uint32_t i = 0; i < count && ok_; ++i)
    list.push_back(String());
  return list;
}

WireValueList WireReader::Values() { return ReadList(1); }

// The outermost list has depth 1. A list at kMaxWireDepth is still read and one deeper fails,
// which also bounds the recursion through ReadValue.
WireValueList WireReader::ReadList(size_t depth) {
  const uint32_t count = U32();
  WireValueList values;
  // Each entry takes at least its kind byte.
  if (!ok_ || size_ - pos_ < count || depth > kMaxWireDepth) {
    ok_ = false;
    return values;
  }
  values.reserve(count);
  for (uint32_t i = 0; i < count && ok_; ++i) {
    values.emplace_back();
    ReadValue(&values.back(), depth);
  }
  return values;
}

bool WireReader::ReadValue(WireValue* out, size_t depth) {
  // The raw byte is compared, so an unknown kind reaches the default and fails. At the end of the
  // body U8 gives 0, which reads as null, but |ok_| is already false.
  switch (U8()) {
    case static_cast<uint8_t>(ValueKind::kNull):
      *out = std::monostate{};
      break;
    case static_cast<uint8_t>(ValueKind::kBool): {
      const uint8_t b = U8();
      if (b > 1)
        ok_ = false;
      *out = b == 1;
      break;
    }
    case static_cast<uint8_t>(ValueKind::kInt):
      *out = I32();
      break;
    case static_cast<uint8_t>(ValueKind::kDouble):
      *out = F64();
      break;
    case static_cast<uint8_t>(ValueKind::kString):
      *out = String();
      break;
    case static_cast<uint8_t>(ValueKind::kList):
      *out = WireListOf(ReadList(depth + 1));
      break;
    case static_cast<uint8_t>(ValueKind::kDictionary): {
      const uint32_t count = U32();
      // A key's count and a kind byte at least, each.
      if (!ok_ || (size_ - pos_) / 5 < count || depth + 1 > kMaxWireDepth) {
        ok_ = false;
        break;
      }
      WireDict dict;
      dict.entries.reserve(count);
      for (uint32_t i = 0; i < count && ok_; ++i) {
        // The key precedes its value on the wire, so it is read in a statement of its own. Entries
        // stay in wire order.
        std::u16string key = String();
        dict.entries.emplace_back(std::move(key), WireValue());
        ReadValue(&dict.entries.back().second, depth + 1);
      }
      *out = WireBox<WireDict>(std::move(dict));
      break;
    }
    default:
      ok_ = false;
      break;
  }
  return ok_;
}

std::shared_ptr<SharedRegion> WireReader::Region() {
  // Each half read in its own statement: the order of operands is not.
  const uint64_t size_low = U32();
  const uint64_t size = size_low | static_cast<uint64_t>(U32()) << 32;
  const uint64_t token_low = U32();
  const uint64_t token = token_low | static_cast<uint64_t>(U32()) << 32;
  if (!ok_)
    return nullptr;
  // On POSIX the token is an index into |handles_|, so a reader built without handles fails here,
  // as does a second region naming an index already taken.
  std::shared_ptr<SharedRegion> region =
      SharedRegion::Receive(token, size, handles_);
  if (!region)
    ok_ = false;
  return region;
}

}  // namespace cefsim
