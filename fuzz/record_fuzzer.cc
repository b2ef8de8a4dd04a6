// The host kit's record decoder on any bytes. A record that it accepts must
// be exactly the one that the product's record writer makes of the decoded
// values, so reader and writer agree on every layout rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "bridge/argument_record.h"
#include "pelk_hostkit/argument_record.h"

namespace pelk {

namespace {

bool Append(ArgumentRecord& record, const pelk_hostkit::RecordValue& value) {
  if (const auto* text = std::get_if<std::string>(&value))
    return AppendStringValue(record, text->data(), text->size());
  if (const auto* b = std::get_if<bool>(&value))
    return AppendBoolValue(record, *b);
  if (const auto* i = std::get_if<int32_t>(&value))
    return AppendIntValue(record, *i);
  return AppendDoubleValue(record, std::get<double>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pelk_hostkit::ArgumentRecordResult decoded =
      pelk_hostkit::DecodeArgumentRecord(data, size);
  if (!decoded.ok())
    return 0;
  if (decoded.record.values.size() > decoded.record.count)
    std::abort();
  ArgumentRecord rebuilt = StartArgumentRecord();
  for (const pelk_hostkit::RecordValue& value : decoded.record.values) {
    if (!Append(rebuilt, value))
      std::abort();
  }
  FinishArgumentRecord(rebuilt, decoded.record.count);
  if (rebuilt.size() != size || std::memcmp(rebuilt.data(), data, size) != 0)
    std::abort();
  return 0;
}

}  // namespace pelk
