#include "bridge/call_limits.h"

#include <cinttypes>
#include <cstdio>

#include "bridge/base64.h"
#include <pelk_hostkit/message_size.h>
#include <pelk_hostkit/wire_format.h>

namespace pelk {

namespace {

constexpr size_t kInDefaultLength = sizeof(pelk_wire::kSyncPromptInDefault) - 1;

}  // namespace

SyncPromptForm SyncPromptFormFor(size_t record_size) {
  SyncPromptForm form;
  const size_t data_length = Base64EncodedLength(record_size);
  if (data_length != 0 &&
      data_length <= pelk_wire::kDialogMessageMaxUnits -
                         pelk_wire::kSyncPromptPrefixLength) {
    form.message_length = pelk_wire::kSyncPromptPrefixLength + data_length;
    return form;
  }
  form.in_default_text = true;
  form.message_length = kInDefaultLength;
  // An overflowing length (0) counts as the largest.
  form.default_length = data_length == 0 ? SIZE_MAX : data_length;
  return form;
}

uint64_t SyncPromptBytes(size_t record_size, size_t url_length) {
  const SyncPromptForm form = SyncPromptFormFor(record_size);
  return pelk_hostkit::PromptRequestBytes(form.message_length,
                                          form.default_length, url_length);
}

size_t MaxSyncRecordSize(size_t url_length) {
  // The default text's room in the largest request of the second form.
  const uint64_t fixed = pelk_hostkit::PromptRequestBytes(kInDefaultLength, 0,
                                                          url_length);
  if (!pelk_hostkit::FitsMessageLimit(fixed))
    return 0;
  const uint64_t room_units = (pelk_hostkit::kMessageSizeLimit - 1 - fixed) / 2;
  // Every 4 Base64 characters carry 3 bytes.
  uint64_t size = room_units / 4 * 3;
  if (size > pelk_wire::kMaxRecordSize)
    size = pelk_wire::kMaxRecordSize;
  // The first form is never larger than the second for the same record, so
  // only a URL long enough to crowd out even small records needs this.
  while (size > 0 && !pelk_hostkit::FitsMessageLimit(
                         SyncPromptBytes(static_cast<size_t>(size), url_length)))
    --size;
  return static_cast<size_t>(size);
}

CefString SyncCallTooLargeError(uint64_t record_size, uint64_t prompt_bytes) {
  char text[256];
  std::snprintf(text, sizeof(text),
                "executeInPelkSync: the call's record of %" PRIu64
                " bytes needs a prompt of %" PRIu64
                " bytes, beyond Chromium's limit of %" PRIu64,
                record_size, prompt_bytes, pelk_hostkit::kMessageSizeLimit);
  return CefString(text);
}

CefString AsyncCallTooLargeError(uint64_t message_bytes) {
  char text[256];
  std::snprintf(text, sizeof(text),
                "executeInPelk: the call's message of %" PRIu64
                " bytes is beyond Chromium's limit of %" PRIu64,
                message_bytes, pelk_hostkit::kMessageSizeLimit);
  return CefString(text);
}

}  // namespace pelk
