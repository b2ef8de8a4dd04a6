/*
 * Encodes a byte stream piece by piece, holding back the one or two bytes that do not fill a group
 * of three.
 */
#include "bridge/base64_writer.h"

#include "bridge/base64.h"

namespace pelk {

template <typename Char>
void Base64Writer<Char>::Write(const uint8_t* data, size_t length) {
  // After a 2-byte piece, a 5-byte one gives 1 byte here, 3 to whole groups and 1 to carry_.
  while (carried_ != 0 && carried_ < 3 && length != 0) {
    carry_[carried_++] = *data++;
    --length;
  }
  if (carried_ == 3) {
    out_ += Base64EncodeGroups(carry_, 3, out_) / 3 * 4;
    carried_ = 0;
  }
  const size_t done = Base64EncodeGroups(data, length, out_);
  out_ += done / 3 * 4;
  for (size_t i = done; i < length; ++i)
    carry_[carried_++] = data[i];
}

template <typename Char>
Char* Base64Writer<Char>::Finish() {
  if (carried_ != 0) {
    Base64EncodeLastGroup(carry_, carried_, out_);
    out_ += 4;
    carried_ = 0;
  }
  return out_;
}

template class Base64Writer<char16_t>;
template class Base64Writer<char>;

}  // namespace pelk
