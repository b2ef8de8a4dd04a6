// The sub-process's end of the channel: messages in arrival order, with a
// queue for those that arrive while the main thread waits for one reply.
#ifndef CEFSIM_RUNTIME_MESSAGE_PUMP_H_
#define CEFSIM_RUNTIME_MESSAGE_PUMP_H_

#include <deque>
#include <memory>
#include <optional>

#include "cefsim/channel/channel.h"
#include "cefsim/channel/messages.h"

namespace cefsim {

class MessagePump {
 public:
  explicit MessagePump(std::unique_ptr<Channel> channel);

  // The next message to handle: queued ones first. Nullopt when the channel
  // closed or carried a malformed frame.
  std::optional<HostToChildMessage> Next();
  // Whether Next has something (a message, or the channel's end) within
  // |timeout_ms|.
  bool WaitForNext(int timeout_ms);
  // Reads until a PromptReplyMsg, queueing everything else. Nullopt when the
  // channel failed.
  std::optional<PromptReplyMsg> WaitForPromptReply();
  void Send(const ChildToHostMessage& message);
  void Send(const WireWriter& frame);

  // Ends a sub-process whose channel failed: a short delay first, so that a
  // watch on the parent process, which fires at the same moment when the
  // host dies, gets to act as it would in a real renderer.
  static void DelayBeforeChannelExit();
  static constexpr int kChannelFailureExitCode = 1;

 private:
  std::optional<HostToChildMessage> Read();

  std::unique_ptr<Channel> channel_;
  std::deque<HostToChildMessage> queue_;
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_MESSAGE_PUMP_H_
