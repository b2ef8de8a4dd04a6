/*
 * Builds the evaluation request, leaving the size check and the filling of both entries to
 * CreateStringPairMessage.
 */
#include "pelk_hostkit/cef/evaluate_message.h"

#include "pelk_hostkit/message_value.h"
#include "pelk_hostkit/wire_format.h"
#include "string_pair_message.h"

namespace pelk_hostkit {

CefRefPtr<CefProcessMessage> CreateEvaluateMessage(
    const std::string& control_block_name,
    const std::string& script,
    std::string* error) {
  // The shared builder writes entries 0 and 1 by position, so these indices must match it.
  static_assert(pelk_wire::kEvaluateControlBlockIndex == 0 &&
                pelk_wire::kEvaluateScriptIndex == 1);
  return CreateStringPairMessage(pelk_wire::kEvaluateMessageName,
                                 control_block_name, script, error);
}

}  // namespace pelk_hostkit
