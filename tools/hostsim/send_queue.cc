/*
 * Writes messages in order on a separate thread. Push appends under the mutex and wakes Run, which
 * hands each message to send_; a failed write drops the rest and makes later pushes return false.
 */
#include "tools/hostsim/send_queue.h"

#include <utility>

namespace hostsim {

SendQueue::SendQueue(
    std::function<bool(const cefsim::HostToChildMessage&)> send)
    : send_(std::move(send)), thread_([this] { Run(); }) {}

SendQueue::~SendQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool SendQueue::Push(cefsim::HostToChildMessage message) {
  if (failed()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(message));
  }
  changed_.notify_all();
  return true;
}

void SendQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty() || failed()) {
      // Reached only with an empty queue or a dead peer, so stopping still drains pending
      // messages.
      if (stop_) return;
      queue_.clear();
      continue;
    }
    cefsim::HostToChildMessage message = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked during the write, so Push need not wait for it.
    lock.unlock();
    const bool ok = send_(message);
    lock.lock();
    if (!ok) {
      failed_.store(true, std::memory_order_release);
      queue_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace hostsim
