// The executable's entry and parent watch, in real processes.
#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/hostsim_transcript.h"

namespace {

using hostsim_test::json;
using hostsim_test::RunHostsim;
using hostsim_test::Transcript;

using std::chrono::seconds;

int CountSwitch(const json& started) {
  const json& line = started["command_line"];
  return static_cast<int>(
      std::count(line.begin(), line.end(), "--disable-component-update"));
}

TEST(EntryTest, EveryProcessTypeGetsTheSwitch) {
  for (const char* type : {"renderer", "gpu-process", "utility"}) {
    for (const bool passed : {false, true}) {
      SCOPED_TRACE(std::string(type) + (passed ? " with switch" : ""));
      json scenario = {{"process_type", type}, {"steps", {{{"exit", 0}}}}};
      if (passed)
        scenario["args"] = {"--disable-component-update"};
      const Transcript t = RunHostsim(scenario);
      ASSERT_EQ(t.Of("started").size(), 1u);
      EXPECT_EQ(CountSwitch(t.Of("started")[0]), passed ? 2 : 1);
    }
  }
}

TEST(EntryTest, ExitCodePassesThrough) {
  // Linux keeps the low 8 bits of an exit status.
  const struct {
    const char* type;
    int code;
    int seen;
  } cases[] = {{"renderer", 7, 7}, {"renderer", 0, 0}, {"utility", -3, 253},
               {"gpu-process", 300, 44}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Transcript t =
        RunHostsim({{"process_type", c.type}, {"steps", {{{"exit", c.code}}}}});
    ASSERT_EQ(t.Of("exit").size(), 1u);
    EXPECT_EQ(t.Of("exit")[0]["code"], c.seen);
  }
}

TEST(EntryTest, WithoutTypeSwitchCefsAnswerIsTheExitCode) {
  ChildProcess child({PELK_SUBPROCESS_PATH});
  EXPECT_EQ(child.Wait(seconds(10)), 255);  // -1
}

TEST(EntryTest, OtherApiHashEndsWithZeroAndNoCallback) {
  const std::string copy = std::string(OTHERHASH_DIR) + "/pelk_subprocess";
  ASSERT_EQ(system(("cp -f '" PELK_SUBPROCESS_PATH "' '" + copy + "'").c_str()),
            0);
  const Transcript t = RunHostsim({{"steps", {{{"exit", 7}}}}}, copy);
  EXPECT_TRUE(t.Of("started").empty());
  // Directly, with no host at all: 0 at once.
  ChildProcess child({copy, "--type=renderer", "--cefsim-startup-delay-ms=0"});
  EXPECT_EQ(child.Wait(seconds(10)), 0);
}

// True while |pid| exists and has not ended (a zombie has ended).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() &&
         line[name_end + 2] != 'Z';
}

class ParentWatchTest : public ::testing::Test {
 protected:
  // Orphans are re-parented to this process, so their exit codes can be read.
  static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

// The ways the watch can learn of the parent's end: a pidfd, or without one
// (a kernel before 5.3, a seccomp filter) the parent-death signal.
const struct {
  const char* what;
  const char* pidfd;  // the shim's refusal; null: no shim
} kWatchKinds[] = {{"pidfd", nullptr}, {"ENOSYS", "ENOSYS"}, {"EPERM", "EPERM"}};

std::vector<std::string> WatchEnvironment(const char* pidfd) {
  if (!pidfd)
    return {};
  return {std::string("LD_PRELOAD=") + NO_PIDFD_SHIM_PATH,
          std::string("PELK_TEST_PIDFD=") + pidfd};
}

TEST_F(ParentWatchTest, HostKilledWhileRunning) {
  for (const auto& kind : kWatchKinds) {
    SCOPED_TRACE(kind.what);
    const std::string path = ::testing::TempDir() + "/pelk-watch-" +
                             std::to_string(getpid()) + ".json";
    std::ofstream(path)
        << json({{"steps", {{{"wait", {{"ms", 60000}}}}}}}).dump();
    ChildProcess hostsim({HOSTSIM_PATH, "--subprocess", PELK_SUBPROCESS_PATH,
                          "--timeout", "120", path},
                         WatchEnvironment(kind.pidfd));
    const std::optional<std::string> line = hostsim.ReadLine(seconds(20));
    ASSERT_TRUE(line.has_value());
    const json started = json::parse(*line);
    ASSERT_EQ(started["event"], "started");
    const pid_t sub_process = started["pid"].get<pid_t>();
    hostsim.Kill();
    hostsim.Wait(seconds(10));
    EXPECT_EQ(WaitForExit(sub_process, seconds(5)), 0);
    unlink(path.c_str());
  }
}

// Without a pidfd the sub-process still lives as long as its parent does.
TEST_F(ParentWatchTest, LivingParentKeepsTheSubProcessWithoutPidfd) {
  for (const auto& kind : kWatchKinds) {
    SCOPED_TRACE(kind.what);
    const std::string path = ::testing::TempDir() + "/pelk-live-" +
                             std::to_string(getpid()) + ".json";
    std::ofstream(path) << json({{"steps",
                                  {{{"wait", {{"ms", 300}}}}, {{"exit", 7}}}}})
                               .dump();
    ChildProcess hostsim({HOSTSIM_PATH, "--subprocess", PELK_SUBPROCESS_PATH,
                          "--timeout", "30", path},
                         WatchEnvironment(kind.pidfd));
    std::optional<std::string> exit_line;
    while (std::optional<std::string> line = hostsim.ReadLine(seconds(30)))
      exit_line = line;
    ASSERT_TRUE(exit_line.has_value());
    EXPECT_EQ(json::parse(*exit_line)["event"], "exit");
    EXPECT_EQ(json::parse(*exit_line)["code"], 7);
    EXPECT_EQ(hostsim.Wait(seconds(10)), 0);
    unlink(path.c_str());
  }
}

// The parent-death signal comes when the parent *thread* that started the
// sub-process ends; the parent process living on must not end it.
TEST_F(ParentWatchTest, ParentThreadEndingIsNotTheParentEnding) {
  ChildProcess parent({THREAD_PARENT_PATH, PELK_SUBPROCESS_PATH,
                       "--type=renderer", "--cefsim-startup-delay-ms=20000"},
                      WatchEnvironment("ENOSYS"));
  const std::optional<std::string> line = parent.ReadLine(seconds(15));
  ASSERT_TRUE(line.has_value());
  const pid_t sub_process = std::stoi(*line);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(Running(sub_process));
  parent.Kill();
  parent.Wait(seconds(10));
  EXPECT_EQ(WaitForExit(sub_process, seconds(5)), 0);
}

// A parent that has gone by the time the sub-process looks: "no such
// process", or a pidfd taken on a pid that was reused in between (caught by
// asking for the parent's id again). Either way the end comes at once.
TEST_F(ParentWatchTest, ParentGoneBeforeTheWatchEndsAtOnce) {
  {
    SCOPED_TRACE("ESRCH");
    ChildProcess child({PELK_SUBPROCESS_PATH, "--type=renderer",
                        "--cefsim-startup-delay-ms=20000"},
                       WatchEnvironment("ESRCH"));
    EXPECT_EQ(child.Wait(seconds(5)), 0);
  }
  {
    SCOPED_TRACE("reused");
    // A shell as the parent, which the shim kills before it takes a pidfd of
    // another process that lives on.
    ChildProcess parent({"/bin/sh", "-c", "\"$0\" \"$@\" & echo $!; wait",
                         PELK_SUBPROCESS_PATH, "--type=renderer",
                         "--cefsim-startup-delay-ms=20000"},
                        WatchEnvironment("reused"));
    const std::optional<std::string> line = parent.ReadLine(seconds(15));
    ASSERT_TRUE(line.has_value());
    // Once the shell is reaped, the sub-process is this process's orphan.
    EXPECT_EQ(parent.Wait(seconds(5)), 128 + SIGKILL);
    EXPECT_EQ(WaitForExit(std::stoi(*line), seconds(5)), 0);
  }
}

TEST_F(ParentWatchTest, NoWatchThreadEndsWithStatus70) {
  ChildProcess child({PELK_SUBPROCESS_PATH, "--type=renderer",
                      "--cefsim-startup-delay-ms=20000"},
                     {std::string("LD_PRELOAD=") + NO_THREAD_SHIM_PATH});
  EXPECT_EQ(child.Wait(seconds(5)), 70);
}

TEST_F(ParentWatchTest, ParentEndsDuringStartUp) {
  // Without the watch the runtime would sleep 20 s and then end with 1 for
  // want of a channel; CEF's callbacks would only come after that.
  ChildProcess launcher({STARTUP_LAUNCHER_PATH, PELK_SUBPROCESS_PATH,
                         "--type=renderer", "--cefsim-startup-delay-ms=20000"});
  const std::optional<std::string> line = launcher.ReadLine(seconds(15));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(launcher.Wait(seconds(10)), 0);
  EXPECT_EQ(WaitForExit(std::stoi(*line), seconds(5)), 0);
}

}  // namespace
