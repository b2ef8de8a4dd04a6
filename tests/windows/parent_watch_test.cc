// The parent watch under Windows: an intermediate host process starts the
// product and then goes away; the product must end with exit code 0 at once,
// and before CEF runs when the parent goes during start-up. The channel stays
// open in this test throughout, so only the watch can end the product.
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include "cefsim/host/sub_process.h"
#include "gtest/gtest.h"
#include "tests/windows/win_test_util.h"

namespace {

using std::chrono::seconds;
using wintest::OwnedHandle;

// Generous bounds: they only keep a failing test from hanging.
constexpr DWORD kPromptlyMs = 10000;

std::string Folder() { return wintest::ProgramFolderUtf8(); }

// Terminate access only to clean up after a failure.
OwnedHandle OpenForExitCode(DWORD pid) {
  constexpr DWORD kAccess =
      SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;
  return OwnedHandle(OpenProcess(kAccess, FALSE, pid));
}

struct WatchCase {
  const char* name;
  int startup_delay_ms;  // 0: the product is inside CEF when the parent dies
};

class ParentKilledTest : public testing::TestWithParam<WatchCase> {};

TEST_P(ParentKilledTest, ProductEndsWithZero) {
  const WatchCase& c = GetParam();
  std::vector<std::string> arguments = {
      "stay", Folder() + "pelk_subprocess.exe", "--type=gpu-process"};
  if (c.startup_delay_ms > 0)
    arguments.push_back("--cefsim-startup-delay-ms=" +
                        std::to_string(c.startup_delay_ms));
  // The channel switch goes last, so the intermediate passes it on and the
  // product talks to this test directly.
  std::string error;
  auto parent = cefsim::SubProcess::Launch(Folder() + "pelk_win_parent.exe",
                                           arguments, &error);
  ASSERT_TRUE(parent) << error;

  if (c.startup_delay_ms == 0) {
    const auto started = parent->Receive(seconds(20));
    ASSERT_TRUE(started &&
                std::holds_alternative<cefsim::StartedMsg>(*started))
        << "the product did not reach CEF";
  }
  const DWORD pid =
      wintest::FindChildProcess(static_cast<DWORD>(parent->pid()), 20000);
  ASSERT_NE(pid, 0u) << "the intermediate started nothing";
  OwnedHandle product = OpenForExitCode(pid);
  ASSERT_TRUE(product.valid()) << "error " << GetLastError();

  if (c.startup_delay_ms > 0) {
    // Wine cannot start a process whose creator dies while the new process
    // is still being loaded, so wait until the product runs its own code:
    // a second thread is the watch, started just before CEF is entered.
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (wintest::CountThreads(pid) < 2 && GetTickCount64() < deadline)
      Sleep(5);
  }
  parent->Kill();  // TerminateProcess: no goodbye
  ASSERT_TRUE(parent->WaitForExit(seconds(10)));

  bool ended = false;
  const DWORD code = wintest::WaitForExitCode(product.get(), kPromptlyMs,
                                              &ended);
  if (!ended)
    TerminateProcess(product.get(), 1);
  ASSERT_TRUE(ended) << "the product outlived its parent";
  EXPECT_EQ(code, 0u);
  // During start-up CEF never ran: nothing came over the channel.
  bool closed = false;
  EXPECT_FALSE(parent->Receive(seconds(5), &closed));
  EXPECT_TRUE(closed);
}

INSTANTIATE_TEST_SUITE_P(
    Watch, ParentKilledTest,
    testing::Values(WatchCase{"WhileInsideCef", 0},
                    // Far longer than the wait below: exit code 0 in time
                    // can only come from the watch.
                    WatchCase{"DuringStartUp", 60000}),
    [](const testing::TestParamInfo<WatchCase>& info) {
      return std::string(info.param.name);
    });

// The parent has ended before the product runs at all, and nobody holds it
// any more: the lookup finds no process to open. The product ends at once
// with 0, as the watch without a parent handle does.
TEST(ParentGoneTest, BeforeTheLookupEndsWithZero) {
  DWORD intermediate_pid = 0;
  OwnedHandle intermediate = wintest::StartProcess(
      wintest::ProgramFolder() + L"pelk_win_parent.exe",
      {L"leave", wintest::ProgramFolder() + L"pelk_subprocess.exe",
       L"--type=gpu-process", L"--cefsim-startup-delay-ms=60000"},
      &intermediate_pid);
  ASSERT_TRUE(intermediate.valid());
  bool ended = false;
  const DWORD pid =
      wintest::WaitForExitCode(intermediate.get(), 20000, &ended);
  ASSERT_TRUE(ended);
  ASSERT_LT(pid, 0xE0000000u) << "the intermediate failed: " << pid;
  intermediate.Reset();  // the parent's last holder lets go

  OwnedHandle product = OpenForExitCode(pid);
  ASSERT_TRUE(product.valid()) << "error " << GetLastError();
  if (!wintest::ResumeProcess(pid)) {
    TerminateProcess(product.get(), 1);
    FAIL() << "cannot resume the product";
  }
  const DWORD code = wintest::WaitForExitCode(product.get(), kPromptlyMs,
                                              &ended);
  if (!ended)
    TerminateProcess(product.get(), 1);
  ASSERT_TRUE(ended) << "the product runs on without its parent";
  EXPECT_EQ(code, 0u);
}

}  // namespace
