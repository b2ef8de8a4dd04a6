/*
 * Parses a JSON text into a Value by recursive descent, in one pass with a single cursor, p_.
 * ParseJson builds a Parser for the one call; ParseValue looks at the next byte and picks the
 * method for it, and arrays and objects call it back with a greater depth. Each parse method
 * returns false once an error is recorded, and its callers pass that straight up. Run then drops
 * the partial value and reports the message with its byte offset.
 */
#include "pelk_hostkit/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace pelk_hostkit {

namespace {

class Parser {
 public:
  Parser(std::string_view text, size_t max_depth)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        max_depth_(max_depth) {}

  // Space is allowed around the value, but any other byte after it is an error, so "1 2" fails at
  // offset 2.
  JsonParse Run() {
    JsonParse result;
    SkipSpace();
    if (ParseValue(&result.value, 0)) {
      SkipSpace();
      if (p_ != end_) Fail("text after the value");
    }
    if (!error_.empty()) {
      // Parts may already be set, as ParseValue stores true before it has checked the word.
      result.value = Value();
      result.offset = error_at_;
      result.error = error_ + " at offset " + std::to_string(error_at_);
      return result;
    }
    result.ok = true;
    return result;
  }

 private:
  bool Fail(const char* what) { return FailAt(what, p_); }
  bool FailAt(const char* what, const char* at) {
    if (error_.empty()) {
      error_ = what;
      error_at_ = static_cast<size_t>(at - begin_);
    }
    return false;
  }
  bool Unexpected() {
    if (p_ == end_) return Fail("unexpected end of text");
    const unsigned char c = static_cast<unsigned char>(*p_);
    std::string what = "unexpected character ";
    // Bytes outside printable ASCII are shown in hex, so a raw newline reads "byte 0x0a".
    if (c >= 0x20 && c < 0x7F) {
      what += '\'';
      what += static_cast<char>(c);
      what += '\'';
    } else {
      static const char kHex[] = "0123456789abcdef";
      what += "byte 0x";
      what += kHex[c >> 4];
      what += kHex[c & 15];
    }
    error_ = what;
    error_at_ = static_cast<size_t>(p_ - begin_);
    return false;
  }

  void SkipSpace() {
    while (p_ != end_ &&
           (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }

  // "trux" is reported at offset 3, the "x", and "tr" as an unexpected end. Bytes after a full
  // match are left to the caller.
  bool Literal(const char* word, size_t length) {
    if (static_cast<size_t>(end_ - p_) < length ||
        std::string_view(p_, length) != std::string_view(word, length)) {
      // Point at the first byte that differs.
      for (size_t i = 0; i < length && p_ != end_ && *p_ == word[i]; ++i) ++p_;
      return Unexpected();
    }
    p_ += length;
    return true;
  }

  bool ParseValue(Value* out, size_t depth) {
    if (p_ == end_) return Unexpected();
    switch (*p_) {
      case '{':
        return ParseObject(out, depth);
      case '[':
        return ParseArray(out, depth);
      case '"': {
        std::string text;
        if (!ParseString(&text)) return false;
        *out = Value(std::move(text));
        return true;
      }
      case 't':
        *out = Value(true);
        return Literal("true", 4);
      case 'f':
        *out = Value(false);
        return Literal("false", 5);
      case 'n':
        *out = Value();
        return Literal("null", 4);
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return ParseNumber(out);
        return Unexpected();
    }
  }

  bool ParseArray(Value* out, size_t depth) {
    // The outermost container has depth 0, so max_depth + 1 levels are allowed. With a limit of 1,
    // "[[1]]" parses and "[[[1]]]" fails at offset 2. The limit also bounds the recursion.
    if (depth > max_depth_) return Fail("nesting deeper than the limit");
    ++p_;
    Value::Array entries;
    SkipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      *out = Value(std::move(entries));
      return true;
    }
    for (;;) {
      SkipSpace();
      entries.emplace_back();
      if (!ParseValue(&entries.back(), depth + 1)) return false;
      SkipSpace();
      if (p_ == end_) return Unexpected();
      if (*p_ == ',') {
        // A value must follow a comma: "[1,]" fails in ParseValue on the "]" at offset 3.
        ++p_;
        continue;
      }
      if (*p_ != ']') return Unexpected();
      ++p_;
      *out = Value(std::move(entries));
      return true;
    }
  }

  bool ParseObject(Value* out, size_t depth) {
    if (depth > max_depth_) return Fail("nesting deeper than the limit");
    ++p_;
    Value::Object members;
    SkipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      *out = Value(std::move(members));
      return true;
    }
    for (;;) {
      SkipSpace();
      if (p_ == end_ || *p_ != '"') return Unexpected();
      // Members are added in the order of the text, and a repeated key is appended again rather
      // than looked up.
      members.emplace_back();
      if (!ParseString(&members.back().first)) return false;
      SkipSpace();
      if (p_ == end_ || *p_ != ':') return Unexpected();
      ++p_;
      SkipSpace();
      if (!ParseValue(&members.back().second, depth + 1)) return false;
      SkipSpace();
      if (p_ == end_) return Unexpected();
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') return Unexpected();
      ++p_;
      *out = Value(std::move(members));
      return true;
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u" at |p_|.
  bool ReadHex4(uint32_t* unit) {
    if (end_ - p_ < 6) {
      // Report the first digit that is missing or not hex.
      const char* q = p_ + 2;
      while (q != end_ && HexDigit(*q) >= 0) ++q;
      return FailAt(q == end_ ? "unexpected end of text"
                              : "invalid \\u escape",
                    q);
    }
    uint32_t value = 0;
    for (int i = 2; i < 6; ++i) {
      const int digit = HexDigit(p_[i]);
      if (digit < 0) return FailAt("invalid \\u escape", p_ + i);
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    *unit = value;
    return true;
  }

  // |c| is at most 0x10FFFF and no surrogate; ParseString sees to both. The lead byte holds the
  // top bits and each later byte six more: 0xE9 becomes 0xC3 0xA9.
  static void AppendUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | c >> 6));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | c >> 12));
      out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | c >> 18));
      out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  // The length of the well-formed UTF-8 sequence at |p| (a lead byte of
  // 0x80 or above), or 0.
  size_t Utf8Length(const unsigned char* p) const {
    const size_t left = static_cast<size_t>(
        reinterpret_cast<const unsigned char*>(end_) - p);
    const unsigned char c = p[0];
    auto cont = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall through to 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (left < 2) return 0;
      // The second byte's range is narrower after some leads: starting at 0xA0 after 0xE0 shuts
      // out overlong forms, and ending at 0x9F after 0xED shuts out the surrogates, so ED A0 80
      // gives 0.
      const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
      const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
      if (p[1] < lo || p[1] > hi) return 0;
      return cont(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (left < 2) return 0;
      // Starting at 0x90 after 0xF0 again excludes overlong forms; ending at 0x8F after 0xF4 keeps
      // the code point at or below 0x10FFFF.
      const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
      const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
      if (p[1] < lo || p[1] > hi) return 0;
      return cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
  }

  bool ParseString(std::string* out) {
    ++p_;  // the opening quote
    // Start of the bytes not yet copied to |out|. It must be set anew after each escape, or the
    // escape's own text would be copied too.
    const char* run = p_;
    for (;;) {
      // The common case: printable ASCII, copied a run at a time.
      while (p_ != end_) {
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++p_;
      }
      if (p_ == end_) return Fail("unexpected end of text");
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c >= 0x80) {
        const size_t length =
            Utf8Length(reinterpret_cast<const unsigned char*>(p_));
        if (length == 0) return Fail("invalid UTF-8");
        // Checked UTF-8 stays in the run and is copied unchanged with it.
        p_ += length;
        continue;
      }
      out->append(run, static_cast<size_t>(p_ - run));
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return Fail("unescaped control character in a string");
      // A backslash.
      if (end_ - p_ < 2) return FailAt("unexpected end of text", end_);
      switch (p_[1]) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          uint32_t unit = 0;
          if (!ReadHex4(&unit)) return false;
          p_ += 6;
          if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 &&
              p_[0] == '\\' && p_[1] == 'u') {
            uint32_t low = 0;
            if (!ReadHex4(&low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              p_ += 6;
              AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00),
                         out);
              run = p_;
              continue;
            }
            // Not its pair: the high one stands alone; the next escape
            // is read on its own.
          }
          // A surrogate without its partner, high or low, becomes U+FFFD instead of failing the
          // parse.
          AppendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit, out);
          run = p_;
          continue;
        }
        default:
          return FailAt("invalid escape", p_ + 1);
      }
      p_ += 2;
      run = p_;
    }
  }

  // Checks the grammar by hand before converting, since std::from_chars also takes forms that JSON
  // forbids, such as "01" or "1.". A whole number that fits int32_t is stored as one and the rest
  // become doubles, so 7 is an integer while 7.0 and 7e0 are doubles.
  bool ParseNumber(Value* out) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_) return Unexpected();
    const char* int_start = p_;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return Unexpected();
    }
    const char* int_end = p_;
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return Unexpected();
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    const char* exp_start = nullptr;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      exp_start = p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return Unexpected();
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    // A leading zero followed by a digit ("01") stops at the zero above;
    // the digit then is an unexpected character for the caller.

    if (integral && int_end - int_start <= 10) {
      int64_t magnitude = 0;
      for (const char* q = int_start; q != int_end; ++q)
        magnitude = magnitude * 10 + (*q - '0');
      const int64_t value = negative ? -magnitude : magnitude;
      // "-0" falls through to the double, as an int32_t would lose the sign.
      if (!(negative && magnitude == 0) &&
          value >= std::numeric_limits<int32_t>::min() &&
          value <= std::numeric_limits<int32_t>::max()) {
        *out = Value(static_cast<int32_t>(value));
        return true;
      }
    }
    double d = 0;
    const std::from_chars_result r = std::from_chars(start, p_, d);
    if (r.ec == std::errc::result_out_of_range) {
      // from_chars reports too large and too small alike and leaves |d| alone. 1e400 gives 400
      // here and is refused; -1e-400 gives -400 and becomes -0.0.
      if (DecimalExponent(int_start, exp_start) > 0)
        return FailAt("number out of range", start);
      d = negative ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || r.ptr != p_) {
      return FailAt("number out of range", start);
    }
    *out = Value(d);
    return true;
  }

  // Roughly where the number's first significant digit stands (10^result),
  // enough to tell a number too large for a double from one too small.
  int64_t DecimalExponent(const char* digits, const char* exp_start) const {
    // 123 ends at 2 and 0.00123 at -3, before the exponent is added.
    int64_t position = -1;
    const char* q = digits;
    while (q != end_ && *q == '0') ++q;
    if (q != end_ && *q >= '1' && *q <= '9') {
      while (q != end_ && *q >= '0' && *q <= '9') {
        ++position;
        ++q;
      }
    } else if (q != end_ && *q == '.') {
      ++q;
      while (q != end_ && *q == '0') {
        --position;
        ++q;
      }
    }
    if (!exp_start) return position;
    // exp_start is just past the "e" and any sign, so the byte before it is the sign or the "e"
    // itself.
    const bool minus = exp_start[-1] == '-';
    int64_t exponent = 0;
    for (q = exp_start; q != p_; ++q) {
      // Digits past this size are dropped, so a very long exponent cannot overflow; the caller
      // only asks whether the result is above zero.
      if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
    }
    return position + (minus ? -exponent : exponent);
  }

  const char* const begin_;
  const char* p_;
  const char* const end_;
  const size_t max_depth_;
  // Empty means that nothing has failed. Run decides by this, so each failing path must set it.
  std::string error_;
  size_t error_at_ = 0;
};

}  // namespace

JsonParse ParseJson(std::string_view text, size_t max_depth) {
  // Strings are copied out of |text|, so it is needed only during this call.
  return Parser(text, max_depth).Run();
}

}  // namespace pelk_hostkit
