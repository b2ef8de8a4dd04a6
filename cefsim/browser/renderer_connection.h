// The browser process's hold on one renderer it started with the stand-in's
// launcher: messages to it from any thread, messages from it read on a
// thread of its own and handed on, so that a renderer waiting for a prompt
// answer never holds up the UI thread.
#ifndef CEFSIM_BROWSER_RENDERER_CONNECTION_H_
#define CEFSIM_BROWSER_RENDERER_CONNECTION_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cefsim/channel/messages.h"
#include "cefsim/host/sub_process.h"

namespace cefsim {

class RendererConnection {
 public:
  // Called on the reading thread: each message, then once the end of the
  // channel (the renderer ended, or sent a malformed frame).
  using MessageHandler = std::function<void(ChildToHostMessage)>;
  using ClosedHandler = std::function<void()>;

  // Starts |executable| as a renderer with |arguments| (the command line
  // after the program, as OnBeforeChildProcessLaunch left it). Null with
  // |error| set when it cannot be started.
  static std::unique_ptr<RendererConnection> Launch(
      const std::string& executable,
      const std::vector<std::string>& arguments,
      std::string* error);
  ~RendererConnection();  // Close()

  void StartReading(MessageHandler on_message, ClosedHandler on_closed);
  // False when the renderer is gone.
  bool Send(const HostToChildMessage& message);
  // Stops reading, asks the renderer to end and waits a little for it, then
  // kills it.
  void Close();

 private:
  explicit RendererConnection(std::unique_ptr<SubProcess> process);

  std::unique_ptr<SubProcess> process_;
  std::mutex send_mutex_;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  bool closed_ = false;
};

}  // namespace cefsim

#endif  // CEFSIM_BROWSER_RENDERER_CONNECTION_H_
