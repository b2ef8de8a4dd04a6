// The binary record that carries a synchronous call's arguments to the host:
// an 8-byte header (record length, argument count), then one tagged value
// for each argument of a written kind. Little-endian, packed.
#ifndef PELK_BRIDGE_ARGUMENT_RECORD_H_
#define PELK_BRIDGE_ARGUMENT_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "hostkit/include/pelk_hostkit/wire_format.h"
#include "include/cef_v8.h"

using pelk_wire::ArgumentTag;

typedef std::vector<uint8_t> ArgumentRecord;

// The largest record that the host's 32-bit signed length can describe.
constexpr size_t kMaxArgumentRecordSize = pelk_wire::kMaxRecordSize;
constexpr size_t kArgumentRecordHeaderSize = pelk_wire::kRecordHeaderSize;

// Each Append* adds one tagged value. It returns false, leaving |record| as
// it was, when the record would grow past kMaxArgumentRecordSize.
bool AppendBoolValue(ArgumentRecord& record, bool value);
bool AppendIntValue(ArgumentRecord& record, int32_t value);
bool AppendDoubleValue(ArgumentRecord& record, double value);
bool AppendStringValue(ArgumentRecord& record, const char* utf8,
                       size_t length);

// Starts a record: room for the header.
ArgumentRecord StartArgumentRecord();
// Fills in the header of a record that holds all its values.
void FinishArgumentRecord(ArgumentRecord& record, uint32_t argument_count);

// The record of |arguments|, or nothing when it would pass
// kMaxArgumentRecordSize.
std::optional<ArgumentRecord> SerializeArguments(
    const CefV8ValueList& arguments);

#endif  // PELK_BRIDGE_ARGUMENT_RECORD_H_
