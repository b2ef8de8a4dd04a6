// A small JSON emitter for the transcript. It exists beside nlohmann::json
// because transcript strings come as UTF-16 that may hold lone surrogates,
// which must survive as \uXXXX escapes, and record strings come as UTF-8
// that may be invalid, which is replaced rather than thrown on.
#ifndef TOOLS_HOSTSIM_JSON_WRITER_H_
#define TOOLS_HOSTSIM_JSON_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

class JsonWriter {
 public:
  // |max_string| > 0 bounds every string value but Word()s: a longer one
  // (counted in UTF-8 bytes) is written as
  //   {"head": its first max_string bytes, "bytes": N, "sha256": "<hex>"}
  // with the digest taken over all N bytes.
  explicit JsonWriter(size_t max_string = 0) : max_string_(max_string) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);  // plain ASCII keys
  // Any key, escaped as a string is; never bounded.
  JsonWriter& Key(const std::u16string& key);

  JsonWriter& String(const std::u16string& text);
  JsonWriter& Utf8(std::string_view text);  // invalid bytes become U+FFFD
  // A word of hostsim's own (an event name, an outcome, a placeholder),
  // never bounded, so that expectations match it whatever --max-string is.
  JsonWriter& Word(std::string_view word);
  JsonWriter& Int(int64_t value);
  // Finite values as numbers (always with a fraction or exponent, so that
  // they read back as doubles); NaN and the infinities as the strings
  // "NaN", "Infinity" and "-Infinity".
  JsonWriter& Double(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  const std::string& text() const { return out_; }

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void AppendLiteral(std::string_view text);
  void Truncated(std::string_view utf8);

  size_t max_string_;

  std::string out_;
  std::vector<bool> has_items_;
  bool after_key_ = false;
};

// UTF-8 (invalid sequences replaced by U+FFFD) to UTF-16.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8, lone surrogates replaced by U+FFFD; for messages.
std::string Utf16ToUtf8(const std::u16string& text);
// JSON text with each \uXXXX escape of a lone surrogate (which transcript
// lines and outcome texts keep, and strict JSON readers refuse) replaced by
// \ufffd, so that it reads as U+FFFD.
std::string LoneSurrogateEscapesReplaced(std::string_view json_text);

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_JSON_WRITER_H_
