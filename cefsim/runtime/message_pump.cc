/*
 * Hands out the host's messages in arrival order. While a prompt reply is awaited, other messages
 * are set aside in the queue, and Next empties that queue before it reads the channel again.
 */
#include "cefsim/runtime/message_pump.h"

#include <chrono>
#include <thread>

namespace cefsim {

MessagePump::MessagePump(std::unique_ptr<Channel> channel)
    : channel_(std::move(channel)) {}

std::optional<HostToChildMessage> MessagePump::Read() {
  std::vector<uint8_t> body;
  ReceivedHandles handles;
  if (!channel_->Receive(&body, &handles))
    return std::nullopt;
  return DecodeHostToChild(body, &handles);
}

std::optional<HostToChildMessage> MessagePump::Next() {
  if (!queue_.empty()) {
    HostToChildMessage m = std::move(queue_.front());
    queue_.pop_front();
    return m;
  }
  return Read();
}

bool MessagePump::WaitForNext(int timeout_ms) {
  return !queue_.empty() || channel_->WaitReadable(timeout_ms);
}

std::optional<PromptReplyMsg> MessagePump::WaitForPromptReply() {
  for (;;) {
    // Bypasses the queue on purpose: Next would return the messages set aside below, and the loop
    // would circle through them without reaching the channel.
    std::optional<HostToChildMessage> m = Read();
    if (!m)
      return std::nullopt;
    if (auto* reply = std::get_if<PromptReplyMsg>(&*m))
      return *reply;
    queue_.push_back(std::move(*m));
  }
}

void MessagePump::Send(const ChildToHostMessage& message) {
  // A failed send means the host is gone; the next read reports it.
  Send(Encode(message));
}

void MessagePump::Send(const WireWriter& frame) {
  channel_->Send(frame);
}

void MessagePump::DelayBeforeChannelExit() {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

}  // namespace cefsim
