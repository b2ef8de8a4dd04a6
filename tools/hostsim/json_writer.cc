/*
 * Builds JSON text in one growing string, deciding commas from a little state instead of a tree of
 * values. Value methods reach BeforeValue before they append; it reads after_key_ and the top of
 * has_items_, which Open and Close push and pop. UTF-8 input is decoded by NextUtf8, while UTF-16
 * input is walked unit by unit so that a lone surrogate can stay an escape. The caller keeps the
 * order: a value after each key, and an end for each begin.
 */
#include "tools/hostsim/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/hostsim/sha256.h"

namespace hostsim {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte carries the high bits and each later byte six more: U+20AC takes the third branch
// and gives E2 82 AC. Surrogates are not screened here, so callers pair or replace them first.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendEscape(unsigned unit, std::string* out) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
  out->append(buffer);
}

// Appends |c| inside a JSON string literal.
void AppendChar(char32_t c, std::string* out) {
  switch (c) {
    case '"': out->append("\\\""); return;
    case '\\': out->append("\\\\"); return;
    case '\b': out->append("\\b"); return;
    case '\f': out->append("\\f"); return;
    case '\n': out->append("\\n"); return;
    case '\r': out->append("\\r"); return;
    case '\t': out->append("\\t"); return;
    default: break;
  }
  if (c < 0x20)
    AppendEscape(static_cast<unsigned>(c), out);
  else
    AppendUtf8(c, out);
}

// Decodes one code point at |*pos|, advancing past it; a byte that does not
// start a well-formed sequence gives U+FFFD and advances by one.
char32_t NextUtf8(std::string_view text, size_t* pos) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(*pos);
  if (lead < 0x80) {
    ++*pos;
    return lead;
  }
  size_t extra;
  char32_t c;
  char32_t min;
  // C0 and C1 could only start overlong forms, and F5 upward only values above U+10FFFF, so they
  // are refused together with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07, min = 0x10000;
  } else {
    ++*pos;
    return kReplacement;
  }
  // Only the lead is consumed when the sequence runs past the end, so a text ending in E2 82 gives
  // two replacement characters.
  if (text.size() - *pos <= extra) {
    ++*pos;
    return kReplacement;
  }
  for (size_t i = 1; i <= extra; ++i) {
    const unsigned char next = byte(*pos + i);
    // Advancing by one keeps the byte that broke the sequence: C3 41 gives U+FFFD and then "A".
    if ((next & 0xC0) != 0x80) {
      ++*pos;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Refuses what the bit pattern alone lets through: E0 80 AF decodes to 0x2F, below its minimum
  // of 0x800, and ED A0 80 to the surrogate 0xD800.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++*pos;
    return kReplacement;
  }
  *pos += extra + 1;
  return c;
}

}  // namespace

// A value after a key takes no comma, since the key already took it. At the top level has_items_
// is empty, so values there get no separator.
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_items_.empty()) {
    if (has_items_.back()) out_.push_back(',');
    has_items_.back() = true;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_.push_back(bracket);
  // Pushed after BeforeValue, so that the parent container, not the new one, is marked as having
  // an item.
  has_items_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  out_.push_back(bracket);
  // Needs a matching Open: pop_back on an empty vector is undefined.
  has_items_.pop_back();
}

JsonWriter& JsonWriter::BeginObject() { Open('{'); return *this; }
JsonWriter& JsonWriter::EndObject() { Close('}'); return *this; }
JsonWriter& JsonWriter::BeginArray() { Open('['); return *this; }
JsonWriter& JsonWriter::EndArray() { Close(']'); return *this; }

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendLiteral(key);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::Key(const std::u16string& key) {
  const size_t bound = max_string_;
  // The bound is lifted because a long key would otherwise be written as an object, which cannot
  // stand before a colon.
  max_string_ = 0;
  String(key);
  max_string_ = bound;
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

namespace {

// The byte count of |text| in UTF-8, a lone surrogate counted as U+FFFD.
size_t Utf8Length(const std::u16string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      n += 1;
    } else if (unit < 0x800) {
      n += 2;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
               text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      n += 4;
      ++i;
    } else {
      n += 3;
    }
  }
  return n;
}

}  // namespace

// Callers have found |utf8| longer than max_string_, so utf8[cut] is in range. The head and the
// digest go through AppendLiteral, not Utf8, since a bound below the digest's 64 characters would
// truncate it in turn.
void JsonWriter::Truncated(std::string_view utf8) {
  // Cut before a continuation byte, so that the head stays whole characters.
  size_t cut = max_string_;
  // With a bound of 4, the bytes 61 62 63 E2 82 AC are cut at 3: byte 4 is a continuation, byte 3
  // a lead.
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
    --cut;
  BeginObject();
  Key("head");
  BeforeValue();
  AppendLiteral(utf8.substr(0, cut));
  Key("bytes").Int(static_cast<int64_t>(utf8.size()));
  Key("sha256");
  BeforeValue();
  AppendLiteral(Sha256Hex(utf8));
  EndObject();
}

JsonWriter& JsonWriter::String(const std::u16string& text) {
  // A UTF-16 unit takes at most three bytes in UTF-8, so a text of up to a third of the bound fits
  // without counting. With a bound of 10, three units need nine bytes at most.
  if (max_string_ > 0 && text.size() > max_string_ / 3 &&
      Utf8Length(text) > max_string_) {
    Truncated(Utf16ToUtf8(text));
    return *this;
  }
  BeforeValue();
  out_.push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00),
                 &out_);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendEscape(unit, &out_);  // a lone surrogate, kept as it was
    } else {
      AppendChar(unit, &out_);
    }
  }
  out_.push_back('"');
  return *this;
}

JsonWriter& JsonWriter::Utf8(std::string_view text) {
  if (max_string_ > 0 && text.size() > max_string_) {
    Truncated(text);
    return *this;
  }
  BeforeValue();
  AppendLiteral(text);
  return *this;
}

JsonWriter& JsonWriter::Word(std::string_view word) {
  BeforeValue();
  AppendLiteral(word);
  return *this;
}

void JsonWriter::AppendLiteral(std::string_view text) {
  out_.push_back('"');
  size_t pos = 0;
  while (pos < text.size()) AppendChar(NextUtf8(text, &pos), &out_);
  out_.push_back('"');
}

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeValue();
  out_.append(std::to_string(value));
  return *this;
}

JsonWriter& JsonWriter::Double(double value) {
  // JSON has no numbers for these. They return before BeforeValue because Utf8 calls it itself,
  // and a second call would add a comma.
  if (std::isnan(value)) return Utf8("NaN");
  if (std::isinf(value)) return Utf8(value > 0 ? "Infinity" : "-Infinity");
  BeforeValue();
  char buffer[64];
  // The shortest text that reads back as the same double takes at most 24 characters, so the
  // buffer cannot run out.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string number(buffer, end);
  // 1.0 comes out as "1" and becomes "1.0"; 1e22 comes out as "1e+22" and stays.
  if (number.find_first_of(".e") == std::string::npos) number += ".0";
  out_.append(number);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_.append(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_.append("null");
  return *this;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = NextUtf8(text, &pos);
    // NextUtf8 does not return surrogates, so a value below 0x10000 is a whole character in one
    // unit.
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string LoneSurrogateEscapesReplaced(std::string_view line) {
  auto surrogate_at = [&](size_t i, unsigned low, unsigned high) {
    // The length test comes first, so asking about a position at or past the end is simply false.
    if (i + 6 > line.size() || line[i] != '\\' || line[i + 1] != 'u')
      return false;
    unsigned unit = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
      const char c = line[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit >= low && unit <= high;
  };
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      out.push_back(line[i]);
      continue;
    }
    // A high escape followed by a low one is a valid pair; its 12 characters are copied together
    // so that the low half is not later taken for a lone one.
    if (surrogate_at(i, 0xD800, 0xDBFF) && surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
      out.append(line, i, 12);
      i += 11;
    } else if (surrogate_at(i, 0xD800, 0xDFFF)) {
      out.append("\\ufffd");
      i += 5;
    } else {
      // Taking both characters keeps an escaped backslash before plain "ud800" from being read as
      // a surrogate escape. A backslash at the very end is copied alone, as append stops at the
      // end.
      out.append(line, i, 2);  // any other escape, kept whole
      ++i;
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00),
                 &out);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(kReplacement, &out);
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

}  // namespace hostsim
