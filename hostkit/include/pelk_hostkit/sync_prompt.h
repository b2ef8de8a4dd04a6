// The prompt of a synchronous call, as the host's prompt dialog handler
// receives it: tells a synchronous call from an ordinary page prompt and
// decodes the argument record it carries.
//
// A call comes in one of two forms. A small one (its message at most
// pelk_wire::kDialogMessageMaxUnits long) has the message
// "type=executeInPelkSync;data=" + Base64 and no default text; a larger one,
// whose message Chromium would cut, has exactly the message
// "type=executeInPelkSync;data=@default" and the Base64 text as the dialog's
// default text, which arrives whole.
#ifndef PELK_HOSTKIT_SYNC_PROMPT_H_
#define PELK_HOSTKIT_SYNC_PROMPT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "pelk_hostkit/argument_record.h"

namespace pelk_hostkit {

struct SyncPrompt {
  // The message starts with "type=executeInPelkSync;data=". False: an
  // ordinary prompt of the page, which the host answers as it answers any
  // prompt.
  bool is_sync_call = false;
  // The record came as the default text (the second form).
  bool in_default_text = false;
  ArgumentRecordData record;
  // Why a prompt with the prefix carries no valid record (bad Base64, a
  // malformed record, a message that was cut); empty otherwise.
  std::string error;
  bool ok() const { return is_sync_call && error.empty(); }
};

// |message| and |default_text| as CEF hands them to OnJSDialog
// (CefString::ToString16()). A character outside Base64's alphabet, also one
// beyond ASCII, is an error.
SyncPrompt DecodeSyncPrompt(std::u16string_view message,
                            std::u16string_view default_text);
// The same over UTF-8 text (CefString::ToString()).
SyncPrompt DecodeSyncPrompt(std::string_view message,
                            std::string_view default_text);

// Why an answer of |units| UTF-16 units cannot go back to the page (its
// message would pass Chromium's limit, FitsPromptAnswer), in one line; empty
// when it can. A host cancels such a prompt instead: the call yields null.
std::string PromptAnswerRefusal(size_t units);

}  // namespace pelk_hostkit

#endif  // PELK_HOSTKIT_SYNC_PROMPT_H_
