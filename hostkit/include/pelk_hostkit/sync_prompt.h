// The prompt text of a synchronous call, as the host's prompt dialog handler
// receives it: tells a synchronous call from an ordinary page prompt and
// decodes the argument record it carries.
#ifndef PELK_HOSTKIT_SYNC_PROMPT_H_
#define PELK_HOSTKIT_SYNC_PROMPT_H_

#include <string>
#include <string_view>

#include "pelk_hostkit/argument_record.h"

namespace pelk_hostkit {

struct SyncPrompt {
  // The text starts with "type=executeInPelkSync;data=". False: an ordinary
  // prompt of the page, which the host answers as it answers any prompt.
  bool is_sync_call = false;
  ArgumentRecordData record;
  // Why a text with the prefix carries no valid record (bad Base64 or a
  // malformed record); empty otherwise.
  std::string error;
  bool ok() const { return is_sync_call && error.empty(); }
};

// |text| as CEF hands it over (CefString::ToString16()). A character
// outside Base64's alphabet, also one beyond ASCII, is an error.
SyncPrompt DecodeSyncPrompt(std::u16string_view text);
// The same over UTF-8 text (CefString::ToString()).
SyncPrompt DecodeSyncPrompt(std::string_view text);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_SYNC_PROMPT_H_
