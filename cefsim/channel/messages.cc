/*
 * Turns typed messages into frames and frame bodies back into typed messages, with one encoder and
 * one decoder for each direction. An encoder picks the layout from the type the variant holds; a
 * decoder picks it from the kind byte at the front of the body. A field is known only by its
 * position, so each decoder case must read in exactly the order its encoder branch writes. Fields
 * are not checked as they are read: Finish makes one decision at the end, and a body that fails it
 * yields no message at all.
 */
#include "cefsim/channel/messages.h"

#include <type_traits>

namespace cefsim {
namespace {

// Depends on a type so that the static_assert in the last branch of each Encode fires only when a
// variant type reaches it. A message type added without its own branch then stops the build.
template <class>
inline constexpr bool kAlwaysFalse = false;

// The prompt's layout, for texts held as strings or read as WireTexts.
template <class Text>
WireWriter PromptFrame(int32_t browser,
                       const std::u16string& frame,
                       const std::u16string& origin_url,
                       const Text& message,
                       const Text& default_text) {
  // Shared by PromptMsg and EncodePrompt so that both give the one field order that
  // DecodeChildToHost reads for kPrompt.
  WireWriter w(MessageKind::kPrompt);
  w.I32(browser).String(frame).String(origin_url).String(message).String(
      default_text);
  return w;
}

// A shared-memory message either way. A message without a region (one
// already sent) cannot be encoded; callers never hold one.
template <class Msg>
WireWriter SharedFrame(MessageKind kind, const Msg& m) {
  WireWriter w(kind);
  w.I32(m.browser).String(m.frame).String(m.name);
  if (m.region)
    w.Region(*m.region);
  return w;
}

// Reads in SharedFrame's order, for either direction's struct, as both have the same four members.
// A failed read is not reported here; Finish finds it in the reader.
template <class Msg>
Msg ReadShared(WireReader& r) {
  Msg m;
  m.browser = r.I32();
  m.frame = r.String();
  m.name = r.String();
  m.region = r.Region();
  return m;
}

}  // namespace

// std::visit needs the same return type for every alternative, so each branch builds and returns
// its own WireWriter.
WireWriter Encode(const HostToChildMessage& message) {
  return std::visit(
      [](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, CreateBrowserMsg>) {
          WireWriter w(MessageKind::kCreateBrowser);
          w.I32(m.browser);
          return w;
        } else if constexpr (std::is_same_v<T, LoadDocumentMsg>) {
          WireWriter w(MessageKind::kLoadDocument);
          w.I32(m.browser).String(m.frame).String(m.parent).String(m.url);
          w.String(m.script).U8(m.remote ? 1 : 0);
          return w;
        } else if constexpr (std::is_same_v<T, ProcessMessageMsg>) {
          WireWriter w(MessageKind::kProcessMessage);
          w.I32(m.browser).String(m.frame).String(m.name).Values(m.args);
          return w;
        } else if constexpr (std::is_same_v<T, SharedProcessMessageMsg>) {
          return SharedFrame(MessageKind::kSharedProcessMessage, m);
        } else if constexpr (std::is_same_v<T, PromptReplyMsg>) {
          WireWriter w(MessageKind::kPromptReply);
          w.U8(m.answered ? 1 : 0).String(m.text);
          return w;
        } else if constexpr (std::is_same_v<T, ExitMsg>) {
          WireWriter w(MessageKind::kExit);
          w.I32(m.code);
          return w;
        } else if constexpr (std::is_same_v<T, PingMsg>) {
          WireWriter w(MessageKind::kPing);
          w.U32(m.sequence);
          return w;
        } else {
          static_assert(kAlwaysFalse<T>);
        }
      },
      message);
}

WireWriter Encode(const ChildToHostMessage& message) {
  return std::visit(
      [](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, StartedMsg>) {
          WireWriter w(MessageKind::kStarted);
          w.StringList(m.command_line);
          return w;
        } else if constexpr (std::is_same_v<T, FrameMessageMsg>) {
          WireWriter w(MessageKind::kFrameMessage);
          w.I32(m.browser).String(m.frame).String(m.name).Values(m.args);
          return w;
        } else if constexpr (std::is_same_v<T, SharedFrameMessageMsg>) {
          return SharedFrame(MessageKind::kSharedFrameMessage, m);
        } else if constexpr (std::is_same_v<T, PromptMsg>) {
          return PromptFrame(m.browser, m.frame, m.origin_url, m.message,
                             m.default_text);
        } else if constexpr (std::is_same_v<T, HandledMsg>) {
          WireWriter w(MessageKind::kHandled);
          w.I32(m.browser).String(m.frame).String(m.name);
          w.U8(m.result ? 1 : 0);
          return w;
        } else if constexpr (std::is_same_v<T, PongMsg>) {
          WireWriter w(MessageKind::kPong);
          w.U32(m.sequence);
          return w;
        } else if constexpr (std::is_same_v<T, UncaughtErrorMsg>) {
          WireWriter w(MessageKind::kUncaughtError);
          w.I32(m.browser).String(m.frame).String(m.message);
          return w;
        } else if constexpr (std::is_same_v<T, ConsoleMsg>) {
          WireWriter w(MessageKind::kConsole);
          w.I32(m.browser).String(m.frame).String(m.level).String(m.text);
          return w;
        } else {
          static_assert(kAlwaysFalse<T>);
        }
      },
      message);
}

namespace {

// A bool field is one byte, 0 or 1; anything else is malformed.
bool ReadBool(WireReader& r, bool* ok) {
  // A bad byte only clears |ok|, and a good one leaves it alone, so a later field cannot hide an
  // earlier error. A byte of 2 returns false and clears |ok|, and the message is refused in
  // Finish.
  const uint8_t b = r.U8();
  if (b > 1)
    *ok = false;
  return b == 1;
}

// Wraps the value only if the flags were well formed, the reads succeeded and the body is used up.
// A kPing body is 5 bytes, one of kind and four of sequence; a sixth byte makes AtEnd false and
// the result nullopt.
template <class Variant, class T>
std::optional<Variant> Finish(WireReader& r, bool ok, T&& value) {
  if (!ok || !r.ok() || !r.AtEnd())
    return std::nullopt;
  return Variant(std::forward<T>(value));
}

}  // namespace

std::optional<HostToChildMessage> DecodeHostToChild(
    const std::vector<uint8_t>& body,
    ReceivedHandles* handles) {
  using V = HostToChildMessage;
  WireReader r(body, handles);
  bool ok = true;
  // The enum's underlying type is uint8_t, so the cast is defined for any byte, and values that
  // name no host message go to the default.
  switch (static_cast<MessageKind>(r.U8())) {
    case MessageKind::kCreateBrowser: {
      CreateBrowserMsg m;
      m.browser = r.I32();
      // Passed as it is because it holds one integer; messages with strings or lists are moved to
      // spare a copy.
      return Finish<V>(r, ok, m);
    }
    case MessageKind::kLoadDocument: {
      LoadDocumentMsg m;
      m.browser = r.I32();
      m.frame = r.String();
      m.parent = r.String();
      m.url = r.String();
      m.script = r.String();
      m.remote = ReadBool(r, &ok);
      return Finish<V>(r, ok, std::move(m));
    }
    case MessageKind::kProcessMessage: {
      ProcessMessageMsg m;
      m.browser = r.I32();
      m.frame = r.String();
      m.name = r.String();
      m.args = r.Values();
      return Finish<V>(r, ok, std::move(m));
    }
    case MessageKind::kSharedProcessMessage:
      // The argument is evaluated before Finish's body runs, so the checks there see the reader
      // after the region has been read.
      return Finish<V>(r, ok, ReadShared<SharedProcessMessageMsg>(r));
    case MessageKind::kPromptReply: {
      PromptReplyMsg m;
      // A statement of its own, ahead of Finish, which takes |ok| by value and would miss a later
      // change.
      m.answered = ReadBool(r, &ok);
      m.text = r.String();
      return Finish<V>(r, ok, std::move(m));
    }
    case MessageKind::kExit: {
      ExitMsg m;
      m.code = r.I32();
      return Finish<V>(r, ok, m);
    }
    case MessageKind::kPing: {
      PingMsg m;
      m.sequence = r.U32();
      return Finish<V>(r, ok, m);
    }
    // Also takes the sub-process's own kinds, such as kStarted (101). A kind that Encode writes
    // but that has no case here still compiles, and its frames are refused.
    default:
      return std::nullopt;
  }
}

std::optional<ChildToHostMessage> DecodeChildToHost(
    const std::vector<uint8_t>& body,
    ReceivedHandles* handles) {
  using V = ChildToHostMessage;
  WireReader r(body, handles);
  bool ok = true;
  switch (static_cast<MessageKind>(r.U8())) {
    case MessageKind::kStarted: {
      StartedMsg m;
      m.command_line = r.StringList();
      return Finish<V>(r, ok, std::move(m));
    }
    case MessageKind::kFrameMessage: {
      FrameMessageMsg m;
      m.browser = r.I32();
      m.frame = r.String();
      m.name = r.String();
      m.args = r.Values();
      return Finish<V>(r, ok, std::move(m));
    }
    case MessageKind::kSharedFrameMessage:
      return Finish<V>(r, ok, ReadShared<SharedFrameMessageMsg>(r));
    case MessageKind::kPrompt: {
      PromptMsg m;
      m.browser = r.I32();
      m.frame = r.String();
      // The URL sits between the frame and the message, where PromptFrame writes it.
      m.origin_url = r.String();
      m.message = r.String();
      m.default_text = r.String();
      return Finish<V>(r, ok, std::move(m));
    }
    // With an empty frame and name the body is 14 bytes: kind 1, browser 4, two string counts of 4
    // each, result 1.
    case MessageKind::kHandled: {
      HandledMsg m;
      m.browser = r.I32();
      m.frame = r.String();
      m.name = r.String();
      m.result = ReadBool(r, &ok);
      return Finish<V>(r, ok, std::move(m));
    }
    case MessageKind::kPong: {
      PongMsg m;
      m.sequence = r.U32();
      return Finish<V>(r, ok, m);
    }
    case MessageKind::kUncaughtError: {
      UncaughtErrorMsg m;
      m.browser = r.I32();
      m.frame = r.String();
      m.message = r.String();
      return Finish<V>(r, ok, std::move(m));
    }
    case MessageKind::kConsole: {
      ConsoleMsg m;
      m.browser = r.I32();
      m.frame = r.String();
      m.level = r.String();
      m.text = r.String();
      return Finish<V>(r, ok, std::move(m));
    }
    default:
      return std::nullopt;
  }
}

// The two texts are read during Channel::Send, not in this call, so their source has to stay
// readable until the send is done.
WireWriter EncodePrompt(int32_t browser,
                        const std::u16string& frame,
                        const std::u16string& origin_url,
                        const WireText& message,
                        const WireText& default_text) {
  return PromptFrame(browser, frame, origin_url, message, default_text);
}

}  // namespace cefsim
