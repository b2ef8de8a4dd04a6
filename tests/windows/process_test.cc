// The product's .exe started by a Windows host process, as the host's
// browser process starts it: its command line, its full 32-bit exit code
// read with GetExitCodeProcess, and a runtime library of another API version.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cefsim/host/sub_process.h"
#include "gtest/gtest.h"
#include "tests/windows/win_test_util.h"

namespace {

using std::chrono::seconds;

std::string ProductPath() {
  return wintest::ProgramFolderUtf8() + "pelk_subprocess.exe";
}

std::unique_ptr<cefsim::SubProcess> Start(
    const std::string& executable, const std::vector<std::string>& arguments) {
  std::string error;
  auto child = cefsim::SubProcess::Launch(executable, arguments, &error);
  EXPECT_TRUE(child) << error;
  return child;
}

std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// The command line that the sub-process reported after
// OnBeforeCommandLineProcessing; empty when it never did.
std::vector<std::string> StartedCommandLine(cefsim::SubProcess* child) {
  std::vector<std::string> line;
  const auto message = child->Receive(seconds(20));
  if (message && std::holds_alternative<cefsim::StartedMsg>(*message)) {
    for (const auto& arg : std::get<cefsim::StartedMsg>(*message).command_line)
      line.push_back(Narrow(arg));
  }
  return line;
}

struct ExitCase {
  const char* type;
  int code;
  std::vector<std::string> extra;  // arguments that the host adds
  int appended;                    // "--disable-component-update" seen
};

class ProductExitTest : public testing::TestWithParam<ExitCase> {};

TEST_P(ProductExitTest, ReportsItsCommandLineAndExitsWithTheHostsCode) {
  const ExitCase& c = GetParam();
  std::vector<std::string> arguments = {std::string("--type=") + c.type};
  arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
  auto child = Start(ProductPath(), arguments);
  ASSERT_TRUE(child);

  const std::vector<std::string> line = StartedCommandLine(child.get());
  ASSERT_FALSE(line.empty()) << "no started message";
  EXPECT_EQ(std::count(line.begin(), line.end(), "--disable-component-update"),
            c.appended);
  EXPECT_NE(std::find(line.begin(), line.end(), arguments[0]), line.end());

  ASSERT_TRUE(child->Send(cefsim::ExitMsg{c.code}));
  EXPECT_EQ(child->WaitForExit(seconds(20)), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ProductExitTest,
    testing::Values(
        ExitCase{"gpu-process", 7, {}, 1},
        ExitCase{"renderer", -1, {}, 1},
        ExitCase{"gpu-process", 0x7FFFFFFF, {}, 1},
        ExitCase{"utility", INT_MIN, {}, 1},
        ExitCase{"renderer", 0, {"--disable-component-update"}, 2}),
    [](const testing::TestParamInfo<ExitCase>& info) {
      std::string name = info.param.type;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name + "_" + std::to_string(info.index);
    });

// The channel's failures end the sub-process through its failure path (exit
// code 1), never through a crash.
struct ChannelFault {
  const char* name;
  const char* type;
  std::vector<uint8_t> bytes;  // empty: the host closes its end
};

class ChannelFaultTest : public testing::TestWithParam<ChannelFault> {};

TEST_P(ChannelFaultTest, EndsTheSubProcessCleanly) {
  const ChannelFault& c = GetParam();
  auto child = Start(ProductPath(), {std::string("--type=") + c.type});
  ASSERT_TRUE(child);
  ASSERT_FALSE(StartedCommandLine(child.get()).empty());
  if (!c.bytes.empty()) {
    ASSERT_TRUE(child->SendRawBytes(c.bytes.data(), c.bytes.size()));
  }
  if (c.bytes.empty() || c.bytes[0] == 9)
    child->CloseChannel();
  EXPECT_EQ(child->WaitForExit(seconds(20)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ChannelFaultTest,
    testing::Values(
        ChannelFault{"RendererClosed", "renderer", {}},
        ChannelFault{"RendererEmptyFrame", "renderer", {0, 0, 0, 0}},
        ChannelFault{"GpuUnknownKind", "gpu-process", {1, 0, 0, 0, 0xEE}},
        // A frame cut short: the host's end closes in the middle of it.
        ChannelFault{"RendererCutShort", "renderer", {9, 0, 0, 0, 5}}),
    [](const testing::TestParamInfo<ChannelFault>& info) {
      return std::string(info.param.name);
    });

TEST(ProductTest, WithoutATypeSwitchExitsWithMinusOne) {
  auto child = Start(ProductPath(), {});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->WaitForExit(seconds(20)), -1);
  bool closed = false;
  EXPECT_FALSE(child->Receive(seconds(5), &closed));
  EXPECT_TRUE(closed);
}

// A libcef.dll of another API version beside the .exe: CefExecuteProcess
// returns 0 and runs nothing, so no callback reports a command line.
TEST(ProductTest, RuntimeOfAnotherApiVersionGivesZeroAndNoCallback) {
  auto child =
      Start(wintest::ProgramFolderUtf8() + "otherhash\\pelk_subprocess.exe",
            {"--type=renderer"});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->WaitForExit(seconds(20)), 0);
  bool closed = false;
  EXPECT_FALSE(child->Receive(seconds(5), &closed));
  EXPECT_TRUE(closed) << "the sub-process sent a message";
}

}  // namespace
