#include "cefsim/browser/renderer_connection.h"

#include <chrono>
#include <utility>
#include <vector>

namespace cefsim {

std::unique_ptr<RendererConnection> RendererConnection::Launch(
    const std::string& executable,
    const std::vector<std::string>& arguments,
    std::string* error) {
  std::unique_ptr<SubProcess> process =
      SubProcess::Launch(executable, arguments, error);
  if (!process)
    return nullptr;
  return std::unique_ptr<RendererConnection>(
      new RendererConnection(std::move(process)));
}

RendererConnection::RendererConnection(std::unique_ptr<SubProcess> process)
    : process_(std::move(process)) {}

RendererConnection::~RendererConnection() {
  Close();
}

void RendererConnection::StartReading(MessageHandler on_message,
                                      ClosedHandler on_closed) {
  reader_ = std::thread([this, on_message = std::move(on_message),
                         on_closed = std::move(on_closed)] {
    // A short time-out, only so that Close is noticed.
    while (!stopping_.load()) {
      bool closed = false;
      std::optional<ChildToHostMessage> message =
          process_->Receive(std::chrono::milliseconds(50), &closed);
      if (message) {
        on_message(std::move(*message));
      } else if (closed) {
        if (!stopping_.load()) {
          // The end of the channel, or a frame it cannot read (a bad
          // message, which Chromium's browser answers by killing the
          // renderer): either way the renderer is done.
          process_->Kill();
          on_closed();
        }
        return;
      }
    }
  });
}

bool RendererConnection::Send(const HostToChildMessage& message) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  return !closed_ && process_->Send(message);
}

void RendererConnection::Close() {
  {
    std::lock_guard<std::mutex> lock(send_mutex_);
    if (closed_)
      return;
    closed_ = true;
    stopping_.store(true);
    process_->Send(ExitMsg{0});
  }
  if (reader_.joinable())
    reader_.join();
  if (!process_->WaitForExit(std::chrono::milliseconds(2000))) {
    process_->Kill();
    process_->WaitForExit(std::chrono::milliseconds(2000));
  }
}

}  // namespace cefsim
