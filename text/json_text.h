// JSON text written into one growing UTF-8 buffer: the pieces (string
// escaping, numbers) are small pure functions, and the buffer refuses to
// grow past its limit or when memory runs out instead of ending the process.
#ifndef PELK_TEXT_JSON_TEXT_H_
#define PELK_TEXT_JSON_TEXT_H_

#include <cstddef>
#include <cstdint>

namespace pelk {

// How many leading units of |text| a JSON string carries as they are (as
// UTF-8): every unit but '"', '\\', U+0000..U+001F and lone surrogates. A
// surrogate pair is never split: both or neither.
size_t PlainJsonRunLength(const char16_t* text, size_t length);

// The escape of one unit that PlainJsonRunLength stops at, into |out| (room
// for 6 bytes); returns its byte count: \" \\ \n \r \t \b \f, else \u00XX,
// and a lone surrogate as \uDXXX.
size_t WriteJsonEscape(char16_t unit, char* out);

// Room for any text WriteJsonNumber writes.
inline constexpr size_t kMaxJsonNumberText = 32;
// The JSON text of a number into |out| (kMaxJsonNumberText bytes); returns
// its byte count: the shortest digits that read back as the same double,
// placed as JSON.stringify places them ("1e+21", "1e-7", "0.000001"), -0 as
// "-0", "null" for NaN and the infinities.
size_t WriteJsonNumber(double value, char* out);
// The digits of an integer.
size_t WriteJsonInt(int32_t value, char* out);

// The largest |milliseconds| from 1970 a script's Date holds.
inline constexpr int64_t kMaxDateMilliseconds = 8640000000000000;
// Room for any text WriteIsoDate writes.
inline constexpr size_t kMaxIsoDateText = 32;
// A Date's ISO text, as toISOString gives it ("2024-01-02T03:04:05.678Z";
// years outside 0..9999 as a sign and six digits), into |out|; returns its
// byte count, 0 when |milliseconds| is outside what a Date holds.
size_t WriteIsoDate(int64_t milliseconds, char* out);

class JsonText {
 public:
  // A text of at most |limit| bytes.
  explicit JsonText(uint64_t limit);
  ~JsonText();
  JsonText(const JsonText&) = delete;
  JsonText& operator=(const JsonText&) = delete;

  // False once a piece did not fit (the limit, or no memory): every later
  // piece is dropped, and the text is not to be used.
  bool ok() const { return !over_limit_ && !out_of_memory_; }
  bool over_limit() const { return over_limit_; }
  bool out_of_memory() const { return out_of_memory_; }

  const char* data() const { return data_; }
  size_t size() const { return size_; }

  void Append(const char* bytes, size_t count);
  void Append(char byte);
  template <size_t N>
  void AppendLiteral(const char (&literal)[N]) {
    Append(literal, N - 1);
  }
  // |length| units of |text| as a quoted JSON string.
  void AppendString(const char16_t* text, size_t length);
  void AppendNumber(double value);
  void AppendInt(int32_t value);

 private:
  // |count| more bytes at the end, or null (and the text failed).
  char* Extend(size_t count);

  uint64_t limit_;
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool over_limit_ = false;
  bool out_of_memory_ = false;
};

}  // namespace pelk

#endif  // PELK_TEXT_JSON_TEXT_H_
