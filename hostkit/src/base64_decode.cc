/*
 * Decodes padded base64 strictly: the length has to be a multiple of 4, and whitespace or any
 * other character outside the alphabet is an error. Each group of four characters goes through a
 * lookup table built at compile time and is joined into 24 bits, which give up to three bytes.
 * Empty text decodes to no bytes and no error.
 */
#include "pelk_hostkit/base64_decode.h"

#include <array>

namespace pelk_hostkit {

namespace {

// Both markers are negative so that they cannot collide with the values 0 to 63.
constexpr int kPad = -2;
constexpr int kInvalid = -1;

constexpr std::array<int, 256> MakeTable() {
  std::array<int, 256> table{};
  for (int& entry : table) entry = kInvalid;
  constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = i;
  table['='] = kPad;
  return table;
}

constexpr std::array<int, 256> kTable = MakeTable();

Base64Result Fail(std::string message) {
  Base64Result result;
  result.error = std::move(message);
  return result;
}

}  // namespace

Base64Result Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0)
    return Fail("base64 length " + std::to_string(text.size()) +
                " is not a multiple of 4");
  Base64Result result;
  result.bytes.reserve(text.size() / 4 * 3);
  for (size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    int sextets[4];
    int pads = 0;
    for (int i = 0; i < 4; ++i) {
      const size_t at = group + i;
      const int value = kTable[static_cast<unsigned char>(text[at])];
      if (value == kInvalid)
        return Fail("base64 character outside the alphabet at offset " +
                    std::to_string(at));
      if (value == kPad) {
        // Pads only at offsets 2 and 3 of the last group, and once a pad
        // appeared everything after it is a pad too.
        if (!last || i < 2)
          return Fail("base64 pad character misplaced at offset " +
                      std::to_string(at));
        ++pads;
        sextets[i] = 0;
        continue;
      }
      // Reached by a last group such as "TQ=x", where data follows a pad at offset 2.
      if (pads > 0)
        return Fail("base64 data after a pad character at offset " +
                    std::to_string(at));
      sextets[i] = value;
    }
    // "TWFu" has the values 19, 22, 5 and 46, which join to 0x4D616E, the bytes of "Man".
    const uint32_t bits = (static_cast<uint32_t>(sextets[0]) << 18) |
                          (static_cast<uint32_t>(sextets[1]) << 12) |
                          (static_cast<uint32_t>(sextets[2]) << 6) |
                          static_cast<uint32_t>(sextets[3]);
    // The bits below the last whole byte must be zero, so each byte sequence has one accepted
    // spelling: "TQ==" joins to 0x4D0000 and passes, "TR==" joins to 0x4D1000 and is refused.
    if ((pads == 1 && (bits & 0xFF) != 0) ||
        (pads == 2 && (bits & 0xFFFF) != 0))
      return Fail("base64 pad bits are not zero in the last group");
    result.bytes.push_back(static_cast<uint8_t>(bits >> 16));
    if (pads < 2) result.bytes.push_back(static_cast<uint8_t>(bits >> 8));
    if (pads < 1) result.bytes.push_back(static_cast<uint8_t>(bits));
  }
  return result;
}

}  // namespace pelk_hostkit
