// The product's record and Base64 writers on argument lists made from the
// input, read back through the host kit's decoders: every written argument
// arrives with its value, the skipped kinds leave only their count, and the
// prompt script that the product builds in one buffer is the record's
// Base64 between the prefix and the suffix.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "bridge/prompt_script.h"
#include "pelk_hostkit/argument_record.h"
#include "pelk_hostkit/base64_decode.h"
#include "tests/product/fake_cef.h"
#include "tests/product/whole_buffers.h"

namespace pelk {

namespace {

// Reads the input front to back; zeros once it is used up.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  uint8_t Byte() { return Take<uint8_t>(); }
  // Copies what is left, up to the size of T, over a zeroed value. With only the bytes 01 02 left,
  // an int32_t becomes 0x0201 on a little-endian machine, and later calls give 0.
  template <typename T>
  T Take() {
    T value{};
    const size_t n = std::min(sizeof(T), size_);
    std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// The text is copied out before the clear, which frees the converter's buffer; a null str counts
// as empty.
std::string Utf8(const std::u16string& text) {
  cef_string_utf8_t out = {nullptr, 0, nullptr};
  cef_string_utf16_to_utf8(text.data(), text.size(), &out);
  std::string utf8(out.str ? out.str : "", out.length);
  cef_string_utf8_clear(&out);
  return utf8;
}

// One generated argument: the value handed to the product, and beside it what the decoder must
// give back. The kind tells which of flag, number and text counts; it has no default, so each case
// in Next sets it.
struct Argument {
  CefRefPtr<CefV8Value> value;
  enum { kSkipped, kBool, kNumber, kString } kind;
  bool flag = false;
  double number = 0;
  std::u16string text;
};

// The first byte modulo 7 picks the kind: 9 gives 2, a double from the next eight bytes. At least
// that byte is used up, so the caller's loop always ends.
Argument Next(Input& in) {
  Argument a;
  switch (in.Byte() % 7) {
    case 0:
      a.kind = Argument::kBool;
      a.flag = in.Byte() & 1;
      a.value = FakeV8Value::Bool(a.flag);
      break;
    case 1:
      a.kind = Argument::kNumber;
      a.number = in.Take<int32_t>();
      a.value = FakeV8Value::Number(a.number);
      break;
    case 2:
      a.kind = Argument::kNumber;
      // Any double at all: NaN, the infinities and -0 included.
      a.number = in.Take<double>();
      a.value = FakeV8Value::Number(a.number);
      break;
    case 3: {
      a.kind = Argument::kString;
      const size_t length = in.Byte();
      // Up to 255 units, fewer if the input ends first. Any unit may come up, lone surrogates
      // included; Same passes the text through Utf8 before it compares.
      for (size_t i = 0; i < length && !in.empty(); ++i)
        a.text.push_back(static_cast<char16_t>(in.Take<uint16_t>()));
      a.value = FakeV8Value::String(a.text);
      break;
    }
    case 4:
      a.kind = Argument::kSkipped;
      a.value = FakeV8Value::Null();
      break;
    case 5:
      a.kind = Argument::kSkipped;
      a.value = FakeV8Value::Undefined();
      break;
    default:
      a.kind = Argument::kSkipped;
      a.value = FakeV8Value::Object();
      break;
  }
  return a;
}

bool Same(const Argument& a, const pelk_hostkit::RecordValue& v) {
  switch (a.kind) {
    case Argument::kBool:
      return std::holds_alternative<bool>(v) && std::get<bool>(v) == a.flag;
    case Argument::kNumber:
      // A number may come back as either kind. An int32_t is compared by value, a double by its
      // bits, since NaN would never equal itself and 0 would equal -0.
      if (const auto* i = std::get_if<int32_t>(&v))
        return static_cast<double>(*i) == a.number;
      return std::holds_alternative<double>(v) &&
             std::memcmp(&std::get<double>(v), &a.number, sizeof(double)) == 0;
    case Argument::kString:
      return std::holds_alternative<std::string>(v) &&
             std::get<std::string>(v) == Utf8(a.text);
    // The caller passes over skipped arguments before it calls Same, so no decoded value can match
    // one.
    case Argument::kSkipped:
      break;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  std::vector<Argument> arguments;
  CefV8ValueList list;
  // Input beyond the 64th argument is left unread. Both vectors grow together, so list[i] is the
  // value of arguments[i].
  while (!in.empty() && arguments.size() < 64) {
    arguments.push_back(Next(in));
    list.push_back(arguments.back().value);
  }

  const std::optional<std::vector<uint8_t>> record = RecordBytes(list);
  if (!record)
    std::abort();
  const std::string text = Base64Text(record->data(), record->size());
  const pelk_hostkit::Base64Result bytes = pelk_hostkit::Base64Decode(text);
  if (!bytes.ok() || bytes.bytes != *record)
    std::abort();
  const pelk_hostkit::ArgumentRecordResult decoded =
      pelk_hostkit::DecodeArgumentRecord(bytes.bytes);
  // The count covers the skipped kinds too: a bool, a null and a string give a count of 3 but two
  // values.
  if (!decoded.ok() || decoded.record.count != arguments.size())
    std::abort();
  // Walks the decoded values alongside the arguments that are not skipped. The bound is tested
  // before the index, so a missing value aborts instead of reading past the end; the check after
  // the loop catches a surplus one.
  size_t next = 0;
  for (const Argument& a : arguments) {
    if (a.kind == Argument::kSkipped)
      continue;
    if (next == decoded.record.values.size() ||
        !Same(a, decoded.record.values[next++]))
      std::abort();
  }
  if (next != decoded.record.values.size())
    std::abort();

  PromptScript script;
  if (script.Build(list, 20) != PromptScript::Outcome::kBuilt)
    std::abort();
  // The 28 is the length of "type=executeInPelkSync;data=", so the prompt's first argument holds
  // at most 10240 characters. Base64 of 10212 characters still fits there; anything longer moves
  // to the second argument, and "@default" takes its place in the first.
  const std::string expected =
      text.size() <= 10240 - 28
          ? "prompt('type=executeInPelkSync;data=" + text + "')"
          : "prompt('type=executeInPelkSync;data=@default','" + text + "')";
  // Equal lengths are settled first, so that the loop below can index both texts by the same i.
  if (script.length() != expected.size())
    std::abort();
  for (size_t i = 0; i < expected.size(); ++i) {
    if (script.data()[i] != static_cast<unsigned char>(expected[i]))
      std::abort();
  }
  return 0;
}

}  // namespace pelk
