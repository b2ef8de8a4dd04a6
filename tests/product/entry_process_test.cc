// The executable's entry and parent watch, in real processes.
#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/product/hostsim_run.h"

namespace {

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

class ParentWatchTest : public ::testing::Test {
 protected:
  // Orphans are re-parented to this process, so their exit codes can be read.
  static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

TEST_F(ParentWatchTest, HostKilledWhileRunning) {
  const std::string path = ::testing::TempDir() + "/pelk-watch-" +
                           std::to_string(getpid()) + ".json";
  std::ofstream(path) << json({{"steps", {{{"wait", {{"ms", 60000}}}}}}}).dump();
  ChildProcess hostsim({HOSTSIM_PATH, "--subprocess", PELK_SUBPROCESS_PATH,
                        "--timeout", "120", path});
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

TEST_F(ParentWatchTest, NoParentHandleEndsAtOnce) {
  ChildProcess child({PELK_SUBPROCESS_PATH, "--type=renderer",
                      "--cefsim-startup-delay-ms=20000"},
                     {std::string("LD_PRELOAD=") + NO_PIDFD_SHIM_PATH});
  EXPECT_EQ(child.Wait(seconds(5)), 0);
}

}  // namespace
