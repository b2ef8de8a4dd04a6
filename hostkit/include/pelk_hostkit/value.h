// One script value in the host's terms, whole: what the awaited evaluation's
// JSON text holds, what an async page call's arguments are, what its reply
// carries back. docs/structured_values.md gives the rules by which the
// sub-process turns a script value into one.
//
//   null, bool, int (a number the script holds as an exact 32-bit signed
//   integer), double (any other number), string (UTF-8), array, object (its
//   members as key/value pairs in the order they came).
//
// Plain C++17 with no exceptions thrown: an accessor of the wrong kind gives
// an empty value (false, 0, "", an empty array) rather than failing.
#ifndef PELK_HOSTKIT_VALUE_H_
#define PELK_HOSTKIT_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pelk_hostkit {

class Value {
 public:
  enum class Type { kNull, kBool, kInt, kDouble, kString, kArray, kObject };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

  Value() = default;
  Value(std::nullptr_t) {}  // NOLINT: null reads as null
  Value(bool b) : data_(b) {}  // NOLINT
  Value(int32_t i) : data_(i) {}  // NOLINT
  Value(double d) : data_(d) {}  // NOLINT
  Value(std::string s) : data_(std::move(s)) {}  // NOLINT
  Value(std::string_view s) : data_(std::string(s)) {}  // NOLINT
  // Not a bool, which a pointer would otherwise become.
  Value(const char* s) : data_(std::string(s)) {}  // NOLINT
  Value(Array a) : data_(std::move(a)) {}  // NOLINT
  Value(Object o) : data_(std::move(o)) {}  // NOLINT

  // An empty array or object, to fill with Append / Set.
  static Value NewArray() { return Value(Array()); }
  static Value NewObject() { return Value(Object()); }

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_null() const { return type() == Type::kNull; }
  bool is_bool() const { return type() == Type::kBool; }
  bool is_int() const { return type() == Type::kInt; }
  bool is_double() const { return type() == Type::kDouble; }
  // An int or a double.
  bool is_number() const { return is_int() || is_double(); }
  bool is_string() const { return type() == Type::kString; }
  bool is_array() const { return type() == Type::kArray; }
  bool is_object() const { return type() == Type::kObject; }

  // The value of that kind, or false / 0 / empty for any other kind.
  bool bool_value() const;
  int32_t int_value() const;
  // A double as is, an int widened; 0 for anything else.
  double number_value() const;
  const std::string& string_value() const;
  const Array& array() const;
  const Object& object() const;
  // Null when this is not of that kind.
  Array* mutable_array() { return std::get_if<Array>(&data_); }
  Object* mutable_object() { return std::get_if<Object>(&data_); }
  std::string* mutable_string() { return std::get_if<std::string>(&data_); }

  // Entries of an array, members of an object, 0 for anything else.
  size_t size() const;
  // An array's entry |index|, or a null value when there is none.
  const Value& operator[](size_t index) const;
  // So that v[0] is an index, not a null key.
  const Value& operator[](int index) const;
  // An object's member named |key| (the last of that name, as a script's
  // JSON.parse keeps it), or null when there is none or this is no object.
  const Value* Find(std::string_view key) const;
  // The same, or a null value.
  const Value& operator[](std::string_view key) const;
  const Value& operator[](const char* key) const {
    return (*this)[std::string_view(key)];
  }

  // Builders: an array grows by one entry; an object gains a member (or has
  // its member of that name replaced). Either turns a value of another kind
  // into an empty one of its kind first.
  Value& Append(Value value);
  Value& Set(std::string key, Value value);

  // Same kind and same content; doubles compare as the script's Object.is
  // does (NaN equals NaN, 0 differs from -0), and an int never equals a
  // double. Objects compare member by member in order.
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  std::variant<std::monostate, bool, int32_t, double, std::string, Array,
               Object>
      data_;
};

// The name of a type, "null", "bool", "int", "double", "string", "array" or
// "object", for messages.
const char* TypeName(Value::Type type);

// The depth of the deepest array or object in |value|, which is itself at
// depth 0 (scalars add nothing): at most pelk_wire::kMaxValueDepth for a
// value that crosses between the processes.
size_t ValueDepth(const Value& value);

// |value| as compact JSON text (RFC 8259): no spaces; strings escaped as the
// sub-process escapes them (", \ and U+0000-U+001F; all else as UTF-8);
// doubles as the shortest text that reads back the same, NaN and the
// infinities as null. Meant for logs and tests; ParseJson reads it back.
std::string WriteJson(const Value& value);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_VALUE_H_
