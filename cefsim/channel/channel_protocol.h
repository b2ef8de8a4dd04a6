// The stand-in's wire between the simulated browser process (the host) and
// a sub-process. Each frame is a little-endian u32 byte count, then that many
// bytes: one u8 message kind and its fields. Field encodings:
//   u8, u32, i32        little-endian
//   f64                 the IEEE 754 bits as a little-endian u64
//   string              u32 count of UTF-16 units, then the units (u16 LE)
//   string list         u32 count, then that many strings
//   value list          u32 count, then per entry a u8 ValueKind and its
//                       payload (none, u8 0/1, i32, f64, string, a value
//                       list, or a dictionary: u32 count, then per entry
//                       a string key and a u8 ValueKind with its payload)
//   region              u64 byte count, u64 token (see shared_region.h)
// Strings are carried as exact UTF-16, unpaired surrogates and U+0000 kept.
#ifndef CEFSIM_CHANNEL_CHANNEL_PROTOCOL_H_
#define CEFSIM_CHANNEL_CHANNEL_PROTOCOL_H_

#include <cstdint>

namespace cefsim {

// Command-line switch that hands the sub-process its end of the channel:
// "--cefsim-channel=FD" on POSIX, "--cefsim-channel=READ,WRITE" (inherited
// handle values, decimal) on Windows.
inline constexpr char kChannelSwitch[] = "cefsim-channel";

// A frame larger than this is malformed. The largest that a sender lets
// through is a process message just under mojo's 128 MiB (see
// mojo_message_size.h) whose strings are ASCII: a byte each in Chromium's
// count, two here. A prompt's texts count two bytes a unit there too.
inline constexpr uint32_t kMaxFrameBytes = 5u << 26;  // 320 MiB

enum class MessageKind : uint8_t {
  // Host to sub-process.
  kCreateBrowser = 1,   // i32 browser
  kLoadDocument = 2,    // i32 browser, string frame, string parent (empty for
                        // the main frame), string url, string script,
                        // u8 remote
  kProcessMessage = 3,  // i32 browser, string frame, string name, value list
  kPromptReply = 4,     // u8 answered, string text (empty when cancelled)
  kExit = 5,            // i32 exit code
  kPing = 6,            // u32 sequence; answered by kPong once every earlier
                        // message has been handled
  kSharedProcessMessage = 7,  // i32 browser, string frame, string name,
                              // region

  // Sub-process to host.
  kStarted = 101,        // string list: the command line after
                         // OnBeforeCommandLineProcessing, program excluded
  kFrameMessage = 102,   // i32 browser, string frame, string name, value list
  kPrompt = 103,         // i32 browser, string frame, string message,
                         // string default
  kHandled = 104,        // i32 browser, string frame, string name, u8 result
  kPong = 105,           // u32 sequence
  kUncaughtError = 106,  // i32 browser, string frame, string message: a
                         // document script threw
  kConsole = 107,        // i32 browser, string frame, string level ("log",
                         // "info", "warn", "error", "debug"), string text
  kSharedFrameMessage = 108,  // i32 browser, string frame, string name,
                              // region
};

enum class ValueKind : uint8_t {
  kNull = 0,
  kBool = 1,
  kInt = 2,
  kDouble = 3,
  kString = 4,
  kList = 5,
  kDictionary = 6,
};

// How deep a value list may nest, the message's own list counting 1: mojo's
// validation (kMaxRecursionDepth) refuses a message whose structs nest
// deeper, and a process message's argument list is its first struct. The
// receiver treats a deeper one as a bad message.
inline constexpr size_t kMaxWireDepth = 200;

}  // namespace cefsim

#endif  // CEFSIM_CHANNEL_CHANNEL_PROTOCOL_H_
