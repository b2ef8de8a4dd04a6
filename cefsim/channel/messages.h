// Typed forms of the channel's messages, for both ends.
#ifndef CEFSIM_CHANNEL_MESSAGES_H_
#define CEFSIM_CHANNEL_MESSAGES_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cefsim/channel/wire_codec.h"

namespace cefsim {

// Host to sub-process.
struct CreateBrowserMsg {
  int32_t browser = 0;
};
struct LoadDocumentMsg {
  int32_t browser = 0;
  std::u16string frame;
  std::u16string parent;  // empty for the main frame
  std::u16string url;
  std::u16string script;
  bool remote = false;
};
struct ProcessMessageMsg {
  int32_t browser = 0;
  std::u16string frame;
  std::u16string name;
  WireValueList args;
};
// A process message whose content is a shared-memory region.
struct SharedProcessMessageMsg {
  int32_t browser = 0;
  std::u16string frame;
  std::u16string name;
  std::shared_ptr<SharedRegion> region;
};
struct PromptReplyMsg {
  bool answered = false;
  std::u16string text;
};
struct ExitMsg {
  int32_t code = 0;
};
struct PingMsg {
  uint32_t sequence = 0;
};

// Sub-process to host.
struct StartedMsg {
  std::vector<std::u16string> command_line;  // program excluded
};
struct FrameMessageMsg {
  int32_t browser = 0;
  std::u16string frame;
  std::u16string name;
  WireValueList args;
};
struct SharedFrameMessageMsg {
  int32_t browser = 0;
  std::u16string frame;
  std::u16string name;
  std::shared_ptr<SharedRegion> region;
};
struct PromptMsg {
  int32_t browser = 0;
  std::u16string frame;
  // The full URL of the frame whose prompt() ran: all that a real host's
  // OnJSDialog learns of where a dialog comes from.
  std::u16string origin_url;
  std::u16string message;
  std::u16string default_text;
};
struct HandledMsg {
  int32_t browser = 0;
  std::u16string frame;
  std::u16string name;
  bool result = false;
};
struct PongMsg {
  uint32_t sequence = 0;
};
struct UncaughtErrorMsg {
  int32_t browser = 0;
  std::u16string frame;
  std::u16string message;
};
// console.log and its kind, from a page.
struct ConsoleMsg {
  int32_t browser = 0;
  std::u16string frame;
  std::u16string level;
  std::u16string text;
};

using HostToChildMessage =
    std::variant<CreateBrowserMsg, LoadDocumentMsg, ProcessMessageMsg,
                 PromptReplyMsg, ExitMsg, PingMsg, SharedProcessMessageMsg>;
using ChildToHostMessage =
    std::variant<StartedMsg, FrameMessageMsg, PromptMsg, HandledMsg, PongMsg,
                 UncaughtErrorMsg, ConsoleMsg, SharedFrameMessageMsg>;

WireWriter Encode(const HostToChildMessage& message);
WireWriter Encode(const ChildToHostMessage& message);
// A PromptMsg's frame that reads its texts while it is written, so that a
// large prompt is not copied into a message first.
WireWriter EncodePrompt(int32_t browser,
                        const std::u16string& frame,
                        const std::u16string& origin_url,
                        const WireText& message,
                        const WireText& default_text);

// Nullopt for a malformed body: unknown kind, a field cut short, bytes left
// over, values nested deeper than kMaxWireDepth, a region that cannot be
// taken over, or a message meant for the other direction. |handles| are
// those that came beside the body.
std::optional<HostToChildMessage> DecodeHostToChild(
    const std::vector<uint8_t>& body,
    ReceivedHandles* handles = nullptr);
std::optional<ChildToHostMessage> DecodeChildToHost(
    const std::vector<uint8_t>& body,
    ReceivedHandles* handles = nullptr);

}  // namespace cefsim

#endif  // CEFSIM_CHANNEL_MESSAGES_H_
