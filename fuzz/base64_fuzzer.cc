// The host kit's strict Base64 decoder and the product's encoder against
// each other: any input encodes to a text that decodes back to it, and any
// text that the decoder accepts is the one text that encodes its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/product/whole_buffers.h"
#include "pelk_hostkit/base64_decode.h"

namespace pelk {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = Base64Text(data, size);
  const pelk_hostkit::Base64Result back = pelk_hostkit::Base64Decode(text);
  if (!back.ok() || back.bytes.size() != size ||
      (size != 0 && std::memcmp(back.bytes.data(), data, size) != 0))
    std::abort();

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const pelk_hostkit::Base64Result decoded = pelk_hostkit::Base64Decode(input);
  if (decoded.ok() &&
      Base64Text(decoded.bytes.data(), decoded.bytes.size()) != input)
    std::abort();
  return 0;
}

}  // namespace pelk
