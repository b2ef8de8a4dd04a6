// The host kit's record decoder on any bytes. A record that it accepts must
// be exactly the one that the product's record writer makes of the decoded
// values, so reader and writer agree on every layout rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <variant>
#include <vector>

#include "bridge/argument_record.h"
#include "pelk_hostkit/argument_record.h"

namespace pelk {

namespace {

// Appends |value| as the product lays it out (its Put* pieces; the product
// itself writes a record only from script values).
void Append(std::vector<uint8_t>& record,
            const pelk_hostkit::RecordValue& value) {
  uint8_t head[kMaxValueHeadSize];
  const auto* text = std::get_if<std::string>(&value);
  size_t head_size;
  if (text)
    head_size = PutStringHead(head, text->size());
  else if (const auto* b = std::get_if<bool>(&value))
    head_size = PutBoolValue(head, *b);
  else if (const auto* i = std::get_if<int32_t>(&value))
    head_size = PutIntValue(head, *i);
  else
    head_size = PutDoubleValue(head, std::get<double>(value));
  record.insert(record.end(), head, head + head_size);
  if (text)
    record.insert(record.end(), text->begin(), text->end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pelk_hostkit::ArgumentRecordResult decoded =
      pelk_hostkit::DecodeArgumentRecord(data, size);
  if (!decoded.ok())
    return 0;
  if (decoded.record.values.size() > decoded.record.count)
    std::abort();
  std::vector<uint8_t> rebuilt(kArgumentRecordHeaderSize);
  for (const pelk_hostkit::RecordValue& value : decoded.record.values)
    Append(rebuilt, value);
  PutRecordHeader(rebuilt.data(), rebuilt.size(), decoded.record.count);
  if (rebuilt.size() != size || std::memcmp(rebuilt.data(), data, size) != 0)
    std::abort();
  return 0;
}

}  // namespace pelk
