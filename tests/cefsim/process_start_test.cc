// Start and end of stand-in sub-processes, in real processes.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/cefsim/renderer_session.h"

namespace cefsim {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ToUtf8(const std::vector<std::u16string>& list) {
  std::vector<std::string> out;
  for (const auto& s : list)
    out.emplace_back(s.begin(), s.end());  // ASCII only here
  return out;
}

TEST(ProcessStartTest, WithoutTypeReturnsMinusOneAtOnce) {
  RendererSession s;
  ASSERT_NO_FATAL_FAILURE(s.Start(CEFSIM_TESTAPP, {"--some-switch"}));
  bool closed = false;
  EXPECT_FALSE(s.process().Receive(kWait, &closed));
  EXPECT_TRUE(closed);
  EXPECT_EQ(s.process().WaitForExit(kWait), 255);
}

TEST(ProcessStartTest, OtherTypesReportCommandLineAndExitWhenTold) {
  for (const char* type : {"gpu-process", "utility", "renderer"}) {
    SCOPED_TRACE(type);
    RendererSession s;
    ASSERT_NO_FATAL_FAILURE(s.Start(
        CEFSIM_TESTAPP, {std::string("--type=") + type, "--lang=en", "file"}));
    const auto line = ToUtf8(s.Expect<StartedMsg>().command_line);
    // The switch appended by the application goes before the arguments.
    ASSERT_EQ(line.size(), 5u);
    EXPECT_EQ(line[0], std::string("--type=") + type);
    EXPECT_EQ(line[1], "--lang=en");
    EXPECT_EQ(line[2], "--disable-component-update");
    EXPECT_EQ(line[3], "file");
    EXPECT_EQ(line[4].rfind("--cefsim-channel=", 0), 0u);
    s.Sync(7);
    EXPECT_EQ(s.Exit(-3), 253);
  }
}

TEST(ProcessStartTest, HashMismatchReturnsZeroCallingNothing) {
  // The test application beside the runtime library built with another
  // hash: its $ORIGIN rpath picks that library up.
  const fs::path dir(CEFSIM_OTHERHASH_DIR);
  const fs::path exe = dir / "cefsim_testapp";
  fs::copy_file(CEFSIM_TESTAPP, exe, fs::copy_options::overwrite_existing);
  const fs::path marker =
      fs::temp_directory_path() /
      ("cefsim_marker_" + std::to_string(::getpid()));
  fs::remove(marker);

  RendererSession s;
  ASSERT_NO_FATAL_FAILURE(
      s.Start(exe.string(),
              {"--type=renderer", "--testapp-marker=" + marker.string()}));
  bool closed = false;
  EXPECT_FALSE(s.process().Receive(kWait, &closed));
  EXPECT_TRUE(closed);
  EXPECT_EQ(s.process().WaitForExit(kWait), 0);
  EXPECT_FALSE(fs::exists(marker));

  // The same call with the matching library does reach the application.
  RendererSession good;
  ASSERT_NO_FATAL_FAILURE(
      good.Start(CEFSIM_TESTAPP,
                 {"--type=utility", "--testapp-marker=" + marker.string()}));
  good.Expect<StartedMsg>();
  EXPECT_EQ(good.Exit(0), 0);
  std::ifstream in(marker);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "OnBeforeCommandLineProcessing utility");
  fs::remove(marker);
}

TEST(ProcessStartTest, ClosedChannelEndsEveryTypeWithOne) {
  for (const char* type : {"renderer", "gpu-process"}) {
    SCOPED_TRACE(type);
    RendererSession s;
    ASSERT_NO_FATAL_FAILURE(
        s.Start(CEFSIM_TESTAPP, {std::string("--type=") + type}));
    s.Expect<StartedMsg>();
    const auto start = std::chrono::steady_clock::now();
    s.process().CloseChannel();
    EXPECT_EQ(s.process().WaitForExit(kWait), 1);
    // It waits a little first, so that a parent watch would act before it.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(400));
  }
}

TEST(ProcessStartTest, MalformedFrameEndsRendererWithOne) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"unknown kind", {1, 0, 0, 0, 0xEE}},
      {"empty frame", {0, 0, 0, 0}},
      {"cut-short body", {3, 0, 0, 0, 1, 1, 0}},
      {"bad bool", {6, 0, 0, 0, 4, 7, 0, 0, 0, 0}},
      {"oversized frame", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"wrong direction", {5, 0, 0, 0, 105, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RendererSession s;
    ASSERT_NO_FATAL_FAILURE(s.StartWithBrowser());
    s.Sync(1);
    ASSERT_TRUE(s.process().SendRawBytes(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(s.process().WaitForExit(kWait), 1);
  }
}

TEST(ProcessStartTest, StartupDelayHoldsBeforeAnyCallback) {
  RendererSession s;
  ASSERT_NO_FATAL_FAILURE(s.Start(
      CEFSIM_TESTAPP, {"--type=renderer", "--cefsim-startup-delay-ms=3000"}));
  EXPECT_FALSE(s.process().Receive(std::chrono::milliseconds(300)));
  s.process().Kill();
  EXPECT_EQ(s.process().WaitForExit(kWait), 128 + 9);
}

}  // namespace
}  // namespace cefsim
