// Start and end of stand-in sub-processes, in real processes.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// A renderer without --no-sandbox never starts unsandboxed: when its
// namespace cannot be made (here a seccomp filter refuses unshare, as a
// container's profile may), the launch fails with the reason. One with
// --no-sandbox needs no namespace. Checked in a child process, which the
// filter then binds for the rest of its life.
TEST(ProcessStartTest, ASandboxThatCannotBeSetUpFailsTheLaunch) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(std::size(filter)),
                          filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      ::_exit(2);
    std::string error;
    if (SubProcess::Launch(CEFSIM_TESTAPP, {"--type=renderer"}, &error)) {
      std::fprintf(stderr, "launched without its sandbox\n");
      ::_exit(3);
    }
    if (error.find("sandbox") == std::string::npos ||
        error.find("unshare") == std::string::npos ||
        error.find('\n') != std::string::npos) {
      std::fprintf(stderr, "unclear reason: %s\n", error.c_str());
      ::_exit(4);
    }
    std::unique_ptr<SubProcess> plain = SubProcess::Launch(
        CEFSIM_TESTAPP, {"--type=renderer", "--no-sandbox"}, &error);
    if (!plain) {
      std::fprintf(stderr, "--no-sandbox failed: %s\n", error.c_str());
      ::_exit(5);
    }
    plain.reset();  // killed and reaped
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace cefsim
