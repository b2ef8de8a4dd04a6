// One end of the stand-in's channel: framed messages over a byte stream.
#ifndef CEFSIM_CHANNEL_CHANNEL_H_
#define CEFSIM_CHANNEL_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cefsim/channel/wire_codec.h"

namespace cefsim {

class Channel {
 public:
  // An fd on POSIX (both ends the same socket); HANDLE values on Windows.
  using Handle = intptr_t;

  // Takes ownership of both handles (closed once when they are the same).
  Channel(Handle read, Handle write);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Parses the value of kChannelSwitch; null when it is malformed.
  static std::unique_ptr<Channel> FromSwitchValue(const std::string& value);

  // Writes one whole frame, and the handles it has attached. False when the
  // peer is gone.
  bool Send(const WireWriter& message);
  // Reads one whole frame into |body|, and the handles that came with it
  // into |handles| (closed when null). False at end of stream, on a read
  // failure or on a frame larger than kMaxFrameBytes.
  bool Receive(std::vector<uint8_t>* body, ReceivedHandles* handles = nullptr);
  // Waits up to |timeout_ms| for bytes to read (or the end of the stream,
  // which the next Receive reports). False when the time passed first.
  bool WaitReadable(int timeout_ms);

  // Writes |size| bytes as they are, with no frame around them: for tests
  // that must hand the peer a malformed stream. False when the peer is gone.
  bool SendUnframed(const void* data, size_t size) {
    return WriteAll(data, size);
  }

  Handle read_handle() const { return read_; }
  Handle write_handle() const { return write_; }

 private:
  // Platform parts: channel_posix.cc / channel_win.cc.
  bool ReadExact(void* data, size_t size);
  bool WriteAll(const void* data, size_t size);
  void CloseHandles();

  Handle read_;
  Handle write_;
  // Handles for the next write to carry (POSIX), and those read so far.
  const std::vector<intptr_t>* attach_ = nullptr;
  std::vector<intptr_t> received_;
};

}  // namespace cefsim

#endif  // CEFSIM_CHANNEL_CHANNEL_H_
