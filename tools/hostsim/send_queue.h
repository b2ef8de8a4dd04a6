// The browser process's side of the channel never blocks on a renderer that
// is busy sending: as mojo queues a process message and returns, hostsim
// hands each message to a thread of its own that writes them in order,
// while the main thread keeps reading. Otherwise a page that sends
// thousands of messages in one script, while hostsim answers each, fills
// both directions of the channel and both ends wait for ever.
#ifndef TOOLS_HOSTSIM_SEND_QUEUE_H_
#define TOOLS_HOSTSIM_SEND_QUEUE_H_

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "cefsim/channel/messages.h"

namespace hostsim {

class SendQueue {
 public:
  // |send| writes one message and returns false when the peer is gone; it
  // runs on the queue's thread.
  explicit SendQueue(std::function<bool(const cefsim::HostToChildMessage&)> send);
  ~SendQueue();  // writes what is queued unless the peer is gone, then ends
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  // False once a write failed: the message is dropped, as the peer is gone.
  bool Push(cefsim::HostToChildMessage message);
  // A write failed (the peer is gone).
  bool failed() const { return failed_.load(std::memory_order_acquire); }

 private:
  void Run();

  std::function<bool(const cefsim::HostToChildMessage&)> send_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<cefsim::HostToChildMessage> queue_;
  bool stop_ = false;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_SEND_QUEUE_H_
