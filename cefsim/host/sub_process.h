// The simulated browser process's handle on one sub-process it started: the
// child process itself and the host's end of its channel.
#ifndef CEFSIM_HOST_SUB_PROCESS_H_
#define CEFSIM_HOST_SUB_PROCESS_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cefsim/channel/channel.h"
#include "cefsim/channel/messages.h"

namespace cefsim {

class SubProcess {
 public:
  // Starts |executable| as a child with |arguments| (for example
  // "--type=renderer") followed by the channel switch. Null with |error| set
  // when it cannot be started.
  //
  // On Linux a renderer whose arguments lack "--no-sandbox" starts in
  // Chromium's sandbox as far as the file system goes: its own mount
  // namespace with an empty /dev/shm, so that the host's named shared
  // memory is out of its reach. If that cannot be set up, the launch fails.
  static std::unique_ptr<SubProcess> Launch(
      const std::string& executable,
      const std::vector<std::string>& arguments,
      std::string* error);

  // Why a sandboxed renderer cannot be had here; null where it can. CEF's
  // Windows sandbox needs the browser's own executable for its
  // sub-processes, so a separate sub-process executable never has one.
  static const char* SandboxRefusal();

  ~SubProcess();  // Kills the child if it still runs, and reaps it.

  long pid() const;

  bool Send(const HostToChildMessage& message);
  // Writes |data| to the channel as it is, with no framing, so that tests can
  // hand the child truncated or garbage frames.
  bool SendRawBytes(const void* data, size_t size);
  // Closes the host's end: the child sees the channel end.
  void CloseChannel();
  // Waits up to |timeout| for the next message. Nullopt on time-out, at end
  // of stream or on a malformed frame; |closed| (when given) tells the last
  // two apart from a time-out.
  std::optional<ChildToHostMessage> Receive(std::chrono::milliseconds timeout,
                                            bool* closed = nullptr);

  // Waits up to |timeout| for the child to end. Its full exit code, or
  // nullopt on time-out. On POSIX a death by signal N reads as 128 + N.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  void Kill();

 private:
  struct Impl;
  explicit SubProcess(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cefsim

#endif  // CEFSIM_HOST_SUB_PROCESS_H_
