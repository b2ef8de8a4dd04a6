// A sub-process started from the test application, with helpers that read
// its messages in order and fail the test on anything unexpected.
#ifndef TESTS_CEFSIM_RENDERER_SESSION_H_
#define TESTS_CEFSIM_RENDERER_SESSION_H_

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cefsim/host/sub_process.h"

namespace cefsim {

// Generous: a bound that keeps a broken run from hanging, not a goal.
inline constexpr std::chrono::milliseconds kWait{10000};

class RendererSession {
 public:
  // Starts |executable| with |arguments|; |started| receives the StartedMsg.
  void Start(const std::string& executable,
             const std::vector<std::string>& arguments) {
    std::string error;
    process_ = SubProcess::Launch(executable, arguments, &error);
    ASSERT_TRUE(process_) << error;
  }
  void StartRenderer() {
    ASSERT_NO_FATAL_FAILURE(Start(CEFSIM_TESTAPP, {"--type=renderer"}));
    ASSERT_NO_FATAL_FAILURE(Expect<StartedMsg>());
  }
  void StartWithBrowser() {
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    Send(CreateBrowserMsg{1});
  }

  SubProcess& process() { return *process_; }
  // The bound on each wait from here on, for runs that move hundreds of
  // megabytes (slow under TSan, or on a machine loaded beyond its size).
  void set_wait(std::chrono::milliseconds wait) { wait_ = wait; }
  std::chrono::milliseconds wait() const { return wait_; }
  void Send(const HostToChildMessage& m) { ASSERT_TRUE(process_->Send(m)); }

  void Load(const std::u16string& frame, const std::u16string& parent,
            const std::u16string& url, const std::u16string& script,
            bool remote = false) {
    Send(LoadDocumentMsg{1, frame, parent, url, script, remote});
  }
  void Message(const std::u16string& frame, const std::u16string& name,
               const WireValueList& args = {}) {
    Send(ProcessMessageMsg{1, frame, name, args});
  }

  // The next message, which must be a T.
  template <class T>
  T Expect() {
    bool closed = false;
    std::optional<ChildToHostMessage> m = process_->Receive(wait_, &closed);
    if (!m) {
      ADD_FAILURE() << (closed ? "channel closed" : "timed out")
                    << " waiting for message kind "
                    << ChildToHostMessage(T{}).index();
      return T{};
    }
    if (!std::holds_alternative<T>(*m)) {
      ADD_FAILURE() << "expected message kind "
                    << ChildToHostMessage(T{}).index() << ", got "
                    << m->index();
      return T{};
    }
    return std::get<T>(*m);
  }
  // The next FrameMessageMsg, which must be called |name|.
  FrameMessageMsg ExpectFrameMessage(const std::u16string& name) {
    FrameMessageMsg m = Expect<FrameMessageMsg>();
    EXPECT_EQ(m.name, name);
    return m;
  }
  // The reply to Message(): first whatever the handler sent, then Handled.
  HandledMsg ExpectHandled(const std::u16string& name) {
    HandledMsg m = Expect<HandledMsg>();
    EXPECT_EQ(m.name, name);
    return m;
  }
  // After a Ping, nothing is left unhandled before the Pong.
  void Sync(uint32_t sequence = 99) {
    Send(PingMsg{sequence});
    EXPECT_EQ(Expect<PongMsg>().sequence, sequence);
  }
  std::optional<int> Exit(int code) {
    Send(ExitMsg{code});
    return process_->WaitForExit(wait_);
  }

 private:
  std::unique_ptr<SubProcess> process_;
  std::chrono::milliseconds wait_ = kWait;
};

}  // namespace cefsim

#endif  // TESTS_CEFSIM_RENDERER_SESSION_H_
