/*
 * Implements a JSON-like variant value: lenient reads, building, comparison, nesting depth and
 * JSON output. Reads do not fail: a wrong type, index or key yields a zero, an empty container or
 * a shared null, so lookups can be chained without checks. Append and Set instead turn the value
 * into the container they need. WriteJson, ValueDepth and equality walk nested values recursively,
 * so their stack use grows with the nesting.
 */
#include "pelk_hostkit/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace pelk_hostkit {

namespace {

// Allocated once and never destroyed, so references handed out stay usable even while other
// statics are being destroyed at exit. The empty string, array and object below follow the same
// pattern.
const Value& NullValue() {
  static const Value* const null = new Value();
  return *null;
}

const std::string& EmptyString() {
  static const std::string* const empty = new std::string();
  return *empty;
}

const Value::Array& EmptyArray() {
  static const Value::Array* const empty = new Value::Array();
  return *empty;
}

const Value::Object& EmptyObject() {
  static const Value::Object* const empty = new Value::Object();
  return *empty;
}

// Unlike plain ==, NaN equals NaN here, while 0.0 and -0.0 differ.
bool SameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// Copies runs of plain characters in one go; |plain| is where the pending run starts. For a"b the
// quote at index 1 flushes a, adds the escaped quote and sets |plain| to 2, and the final append
// writes b. Bytes from 0x80 up pass through unchanged, with no check that they form valid UTF-8.
void WriteString(const std::string& text, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
    // character.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out->append(text, plain, i - plain);
    plain = i + 1;
    out->push_back('\\');
    switch (c) {
      case '"': out->push_back('"'); break;
      case '\\': out->push_back('\\'); break;
      case '\n': out->push_back('n'); break;
      case '\r': out->push_back('r'); break;
      case '\t': out->push_back('t'); break;
      case '\b': out->push_back('b'); break;
      case '\f': out->push_back('f'); break;
      default:
        out->append("u00");
        out->push_back(kHex[c >> 4]);
        out->push_back(kHex[c & 15]);
    }
  }
  // When the text ends in an escaped character, |plain| equals the size and this appends nothing.
  out->append(text, plain, std::string::npos);
  out->push_back('"');
}

void Write(const Value& value, std::string* out) {
  switch (value.type()) {
    case Value::Type::kNull:
      out->append("null");
      return;
    case Value::Type::kBool:
      out->append(value.bool_value() ? "true" : "false");
      return;
    case Value::Type::kInt:
      out->append(std::to_string(value.int_value()));
      return;
    case Value::Type::kDouble: {
      const double d = value.number_value();
      // JSON has no notation for NaN or infinity.
      if (!std::isfinite(d)) {
        out->append("null");
        return;
      }
      char buffer[32];
      // Gives the shortest text that reads back as the same double, whatever the locale. It writes
      // no terminating NUL, hence the append up to r.ptr. A double of 1.0 comes out as 1, just
      // like an int.
      const std::to_chars_result r =
          std::to_chars(buffer, buffer + sizeof(buffer), d);
      out->append(buffer, r.ptr);
      return;
    }
    case Value::Type::kString:
      WriteString(value.string_value(), out);
      return;
    case Value::Type::kArray: {
      out->push_back('[');
      bool first = true;
      for (const Value& entry : value.array()) {
        if (!first) out->push_back(',');
        first = false;
        Write(entry, out);
      }
      out->push_back(']');
      return;
    }
    case Value::Type::kObject: {
      out->push_back('{');
      bool first = true;
      for (const Value::Member& member : value.object()) {
        if (!first) out->push_back(',');
        first = false;
        WriteString(member.first, out);
        out->push_back(':');
        Write(member.second, out);
      }
      out->push_back('}');
      return;
    }
  }
}

}  // namespace

bool Value::bool_value() const {
  const bool* b = std::get_if<bool>(&data_);
  return b && *b;
}

// Does not convert: a double gives 0 here, even 3.0. number_value accepts both kinds, and every
// int32_t fits a double exactly.
int32_t Value::int_value() const {
  const int32_t* i = std::get_if<int32_t>(&data_);
  return i ? *i : 0;
}

double Value::number_value() const {
  if (const double* d = std::get_if<double>(&data_)) return *d;
  if (const int32_t* i = std::get_if<int32_t>(&data_)) return *i;
  return 0;
}

const std::string& Value::string_value() const {
  const std::string* s = std::get_if<std::string>(&data_);
  return s ? *s : EmptyString();
}

const Value::Array& Value::array() const {
  const Array* a = std::get_if<Array>(&data_);
  return a ? *a : EmptyArray();
}

const Value::Object& Value::object() const {
  const Object* o = std::get_if<Object>(&data_);
  return o ? *o : EmptyObject();
}

size_t Value::size() const {
  if (const Array* a = std::get_if<Array>(&data_)) return a->size();
  if (const Object* o = std::get_if<Object>(&data_)) return o->size();
  return 0;
}

const Value& Value::operator[](size_t index) const {
  const Array& a = array();
  return index < a.size() ? a[index] : NullValue();
}

const Value& Value::operator[](int index) const {
  return index < 0 ? NullValue() : (*this)[static_cast<size_t>(index)];
}

// Searches from the back, so the last of duplicate keys wins: with a:1 then a:2 it finds 2. Null
// means that the key is absent, which operator[] cannot tell from a stored null.
const Value* Value::Find(std::string_view key) const {
  const Object& o = object();
  for (size_t i = o.size(); i > 0; --i) {
    if (o[i - 1].first == key) return &o[i - 1].second;
  }
  return nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* found = Find(key);
  return found ? *found : NullValue();
}

// Anything other than an array is discarded first. As |value| is a separate object, it survives
// that even if it was copied from inside this one.
Value& Value::Append(Value value) {
  if (!is_array()) data_ = Array();
  Array& a = std::get<Array>(data_);
  a.push_back(std::move(value));
  return a.back();
}

// Discards anything other than an object first. An existing key keeps its position and gets the
// new value; a new key goes to the end.
Value& Value::Set(std::string key, Value value) {
  if (!is_object()) data_ = Object();
  Object& o = std::get<Object>(data_);
  for (Member& member : o) {
    if (member.first == key) {
      member.second = std::move(value);
      return member.second;
    }
  }
  o.emplace_back(std::move(key), std::move(value));
  return o.back().second;
}

// Types must match first, so int 1 and double 1.0 are unequal.
bool operator==(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::Type::kNull:
      return true;
    case Value::Type::kBool:
      return a.bool_value() == b.bool_value();
    case Value::Type::kInt:
      return a.int_value() == b.int_value();
    case Value::Type::kDouble:
      return SameDouble(a.number_value(), b.number_value());
    case Value::Type::kString:
      return a.string_value() == b.string_value();
    case Value::Type::kArray:
      return a.array() == b.array();
    case Value::Type::kObject:
      return a.object() == b.object();
  }
  return false;
}

const char* TypeName(Value::Type type) {
  switch (type) {
    case Value::Type::kNull: return "null";
    case Value::Type::kBool: return "bool";
    case Value::Type::kInt: return "int";
    case Value::Type::kDouble: return "double";
    case Value::Type::kString: return "string";
    case Value::Type::kArray: return "array";
    case Value::Type::kObject: return "object";
  }
  return "?";
}

// Counts the container levels below the outermost one: a scalar, [] and [1] give 0, [[1]] gives 1
// and [[[]]] gives 2.
size_t ValueDepth(const Value& value) {
  size_t deepest = 0;
  if (value.is_array()) {
    for (const Value& entry : value.array())
      if (entry.is_array() || entry.is_object())
        deepest = std::max(deepest, ValueDepth(entry) + 1);
  } else if (value.is_object()) {
    for (const Value::Member& member : value.object())
      if (member.second.is_array() || member.second.is_object())
        deepest = std::max(deepest, ValueDepth(member.second) + 1);
  }
  return deepest;
}

std::string WriteJson(const Value& value) {
  std::string out;
  Write(value, &out);
  return out;
}

}  // namespace pelk_hostkit
