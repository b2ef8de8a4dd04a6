// "EvaluateJavaScript" in real V8 with real shared memory, through hostsim
// and its host kit.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "tests/hostsim_transcript.h"
#include "tests/scenarios/script_cases.h"

namespace {

using hostsim_test::json;
using hostsim_test::RunHostsim;
using hostsim_test::Transcript;

json Evaluate(const std::string& script, json extra = json::object()) {
  json body = {{"frame", "main"}, {"script", script}};
  body.update(extra);
  return {{"evaluate", body}};
}

Transcript RunSteps(json steps, json main_extra = json::object()) {
  json main = {{"name", "main"}, {"url", "https://main.test/"}, {"script", ""}};
  main.update(main_extra);
  return RunHostsim({{"frames", {main}}, {"steps", steps}});
}

TEST(EvaluateTest, OutcomesBecomeText) {
  const auto& cases = script_cases::kOutcomeCases;
  json steps = json::array();
  for (const auto& c : cases)
    steps.push_back(Evaluate(c.script));
  const Transcript t = RunSteps(steps);
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> evaluations = t.Of("evaluate");
  ASSERT_EQ(evaluations.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].script);
    EXPECT_EQ(evaluations[i]["reached"], true);
    EXPECT_EQ(evaluations[i]["state"], 2);
    EXPECT_EQ(evaluations[i]["result"], cases[i].result);
    EXPECT_EQ(evaluations[i]["handled"], true);
  }
}

TEST(EvaluateTest, MalformedRequestsRunNothing) {
  for (const auto& c : script_cases::kMalformedCases) {
    SCOPED_TRACE(c.what);
    const Transcript t = RunSteps(
        {{{"message", {{"frame", "main"}, {"name", c.name}, {"args", c.args}}}},
         Evaluate(script_cases::kUntouchedProbe)});
    const std::vector<json> handled = t.Of("handled");
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0]["result"], false);
    ASSERT_EQ(t.Of("evaluate").size(), 1u);
    EXPECT_EQ(t.Of("evaluate")[0]["result"], script_cases::kUntouchedResult);
  }
}

TEST(EvaluateTest, MissingControlBlockStillRunsTheScript) {
  const Transcript t = RunSteps(
      {{{"message",
         {{"frame", "main"},
          {"name", "EvaluateJavaScript"},
          {"args",
           {{{"string", "pelk-no-such-block"}},
            {{"string", "ran = 1"}}}}}}},
       Evaluate("typeof ran")});
  ASSERT_EQ(t.Of("handled").size(), 2u);
  EXPECT_EQ(t.Of("handled")[0]["result"], false);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], "number");
}

TEST(EvaluateTest, HandOffRows) {
  const Transcript t = RunSteps({
      Evaluate("'a'", {{"ack", 0}}),
      Evaluate("'b'", {{"ack", 1}}),
      Evaluate("'c'", {{"ack", 3}}),
      Evaluate("'d'", {{"control_block_size", 16}, {"timeout_ms", 300}}),
  });
  const std::vector<json> e = t.Of("evaluate");
  ASSERT_EQ(e.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i]["result"], std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(e[i]["handled"], true);
  }
  // A name of its own for every request, so that a late reader of one can
  // never find the next one's text.
  EXPECT_NE(e[1]["result_block"], e[0]["result_block"]);
  EXPECT_NE(e[2]["result_block"], e[1]["result_block"]);
  EXPECT_EQ(e[3]["reached"], false);
  EXPECT_EQ(e[3]["handled"], false);
  // "Local\\%x" of a drawn number, not of the pid that anyone can see.
  const std::string name = e[0]["result_block"];
  EXPECT_TRUE(std::regex_match(
      name, std::regex(R"(Local\\(0|[1-9a-f][0-9a-f]{0,7}))"))) << name;
  char pid_name[32];
  std::snprintf(pid_name, sizeof(pid_name), "Local\\%x",
                t.Of("started")[0]["pid"].get<unsigned>());
  EXPECT_NE(name, pid_name);
}

// A request for a frame whose document lives in another process never
// reaches this renderer: the block stays untouched. (The product's branch
// for a frame without a context is covered in process.)
TEST(EvaluateTest, RemoteFrameGetsNoRequest) {
  const Transcript t = RunSteps({Evaluate("ran = 1", {{"timeout_ms", 300}})},
                                {{"remote", true}});
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["reached"], false);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], nullptr);
  EXPECT_EQ(t.Of("evaluate")[0]["handled"], false);
}

TEST(EvaluateTest, LargeResultArrivesIntact) {
  const Transcript t = RunSteps({Evaluate("'abcdefgh'.repeat(8 * 1024 * 1024 + 1)")});
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  const std::string result = t.Of("evaluate")[0]["result"];
  ASSERT_EQ(result.size(), 8u * (8 * 1024 * 1024 + 1));
  bool intact = true;
  for (size_t i = 0; i < result.size() && intact; ++i)
    intact = result[i] == "abcdefgh"[i % 8];
  EXPECT_TRUE(intact);
}

// The host's wait for the state byte must not hold up its prompt answers:
// here the evaluated script is itself inside executeInPelkSync, twice,
// while the host waits for the result.
TEST(EvaluateTest, WaitsWhileItsScriptAwaitsPromptAnswers) {
  const Transcript t = RunHostsim(
      {{"frames", {{{"name", "main"}, {"url", "https://main.test/"}}}},
       {"prompt_rules",
        {{{"match", {{"values", {{{"string", "q"}}, {{"int", 2}}}}}},
          {"answer", "A"}},
         {{"match", {{"values_prefix", {{{"string", "r"}}}}}},
          {"answer", "B"}}}},
       {"steps",
        {Evaluate("executeInPelkSync('q', 2) + executeInPelkSync('r') + '!'",
                  {{"timeout_ms", 10000}})}}});
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> prompts = t.Of("prompt");
  ASSERT_EQ(prompts.size(), 2u);
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  const json e = t.Of("evaluate")[0];
  EXPECT_EQ(e["outcome"], "ready");
  EXPECT_EQ(e["result"], "AB!");
  for (const json& p : prompts) {
    EXPECT_EQ(p["step"], e["step"]);
    EXPECT_LT(p["time_ms"].get<double>(), e["time_ms"].get<double>());
  }
}

TEST(EvaluateTest, UnacknowledgedResultTimesOut) {
  const auto start = std::chrono::steady_clock::now();
  const Transcript t = RunSteps({Evaluate("'late'", {{"ack", nullptr}})});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  EXPECT_EQ(t.Of("evaluate")[0]["result"], "late");
  EXPECT_EQ(t.Of("evaluate")[0]["handled"], true);
}

// The host gives up on a script that takes longer than its time-out: the
// renderer, done with the script, writes nothing (no result, no 15-second
// wait), so the page's timer fires again and the next request is served
// at once. hostsim's own bound (--timeout 8) is shorter than the renderer's
// limit: a renderer that waited would make the run fail.
TEST(EvaluateTest, GivingUpEndsTheRenderersPartAtOnce) {
  const Transcript t = RunHostsim(
      {{"frames",
        {{{"name", "main"},
          {"url", "https://main.test/"},
          {"script", "setInterval(function () { console.log('tick'); }, 20);"}}}},
       {"steps",
        {Evaluate("var end = Date.now() + 1000; while (Date.now() < end) {} 'done'",
                  {{"timeout_ms", 200}}),
         {{"wait", {{"ms", 200}}}},
         Evaluate("1 + 1")}}},
      PELK_SUBPROCESS_PATH, {"--timeout", "8"});
  EXPECT_EQ(t.hostsim_exit, 0);
  const std::vector<json> e = t.Of("evaluate");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0]["outcome"], "timeout");
  EXPECT_EQ(e[0]["abandoned"], 0);  // given up before the renderer got there
  EXPECT_EQ(e[0]["late"], false);
  EXPECT_EQ(e[1]["late"], nullptr);
  EXPECT_EQ(e[0]["result"], nullptr);
  EXPECT_EQ(e[1]["outcome"], "ready");
  EXPECT_EQ(e[1]["result"], "2");
  int ticks_in_the_wait = 0;
  for (const json& c : t.Of("console"))
    ticks_in_the_wait += c["step"] == 2 && c["text"] == "tick";
  EXPECT_GT(ticks_in_the_wait, 0);
}

// Another user may have made the name that the host kit draws for its
// ControlBlock: the kit draws again and the request goes on.
TEST(EvaluateTest, TakenControlBlockNameCostsADraw) {
  const std::string taken = "/Local\\pelk-cb-0000000a0000000b";
  const int fd = shm_open(taken.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  const Transcript t = RunHostsim(
      {{"frames", {{{"name", "main"}, {"url", "https://main.test/"}}}},
       {"steps", {Evaluate("'through'")}}},
      PELK_SUBPROCESS_PATH, {},
      {std::string("LD_PRELOAD=") + SCRIPTED_RANDOM_SHIM_PATH,
       "PELK_TEST_DRAWS=a,b,c,d,1234"});
  shm_unlink(taken.c_str());
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  const json e = t.Of("evaluate")[0];
  EXPECT_EQ(e["outcome"], "ready");
  EXPECT_EQ(e["result"], "through");
  EXPECT_EQ(e["control_block"], "Local\\pelk-cb-0000000c0000000d");
}

// --max-string bounds values, never event names, outcomes or placeholders:
// expectations on those still hold at a bound of one byte.
TEST(EvaluateTest, MaxStringBoundsValuesOnly) {
  const Transcript t = RunHostsim(
      {{"frames",
        {{{"name", "main"},
          {"url", "https://main.test/"},
          {"script", "console.log('a long line');"}}}},
       {"steps",
        {{{"evaluate", {{"frame", "main"}, {"script", "'abcdef'"}}},
          {"expect",
           {{{"event", "evaluate"},
             {"outcome", "ready"},
             {"control_block", "<control-block-1>"},
             {"result_block", "<result-block-1>"}}}}}}},
       {"expect", {{{"event", "console"}}, {{"event", "exit"}, {"code", 0}}}}},
      PELK_SUBPROCESS_PATH, {"--max-string", "1", "--stable"});
  EXPECT_EQ(t.hostsim_exit, 0);
  ASSERT_EQ(t.Of("evaluate").size(), 1u);
  const json result = t.Of("evaluate")[0]["result"];
  EXPECT_EQ(result["head"], "a");
  EXPECT_EQ(result["bytes"], 6);
}

// A result that the renderer cannot place (a full /dev/shm, private to this
// test) is a failure that hostsim shows with the reason, not an empty
// result and not a time-out.
TEST(EvaluateTest, ResultThatCannotBePlacedIsAFailure) {
  if (geteuid() != 0)
    GTEST_SKIP() << "a private /dev/shm (unshare --mount) needs root";
  const std::string path = ::testing::TempDir() + "/pelk-full-" +
                           std::to_string(getpid()) + ".json";
  std::ofstream(path) << json(
      {{"frames", {{{"name", "main"}, {"url", "https://main.test/"}}}},
       {"steps", {Evaluate("'x'.repeat(4 << 20)")}}}).dump();
  ChildProcess hostsim(
      {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh",
       "-c", "mount -t tmpfs -o size=1m tmpfs /dev/shm && exec \"$@\"", "sh",
       HOSTSIM_PATH, "--subprocess", PELK_SUBPROCESS_PATH, "--timeout", "30",
       path});
  std::vector<json> evaluations;
  while (std::optional<std::string> line =
             hostsim.ReadLine(std::chrono::seconds(60))) {
    const json event = json::parse(*line);
    if (event["event"] == "evaluate")
      evaluations.push_back(event);
  }
  const std::optional<int> code = hostsim.Wait(std::chrono::seconds(30));
  unlink(path.c_str());
  if (code != 0 && evaluations.empty())
    GTEST_SKIP() << "unshare --mount is refused here";
  ASSERT_EQ(evaluations.size(), 1u);
  EXPECT_EQ(evaluations[0]["outcome"], "failed");
  EXPECT_EQ(evaluations[0]["state"], 0x11);
  EXPECT_EQ(evaluations[0]["result"], nullptr);
  EXPECT_EQ(evaluations[0]["error"],
            "the renderer could not place its 4194304-byte result in shared "
            "memory");
}

// A ControlBlock that the test makes itself: |size| zero bytes.
class OwnBlock {
 public:
  explicit OwnBlock(const std::string& name) : name_(name) {
    const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL,
                            0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, 64), 0);
    bytes_ = static_cast<uint8_t*>(
        mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
  }
  ~OwnBlock() {
    munmap(bytes_, 64);
    shm_unlink(("/" + name_).c_str());
  }
  uint8_t state() const { return bytes_[0]; }

 private:
  std::string name_;
  uint8_t* bytes_ = nullptr;
};

// The name in the request is the host's whole name, in UTF-16 as the host
// kit makes it: an embedded NUL is not cut off to reach another block, and
// other letters than ASCII reach the block that has them.
TEST(EvaluateTest, ControlBlockNameIsTakenWhole) {
  const std::string base = "pelk-name-" + std::to_string(getpid());
  {
    SCOPED_TRACE("embedded NUL");
    OwnBlock block(base);
    const Transcript t = RunSteps(
        {{{"message",
           {{"frame", "main"},
            {"name", "EvaluateJavaScript"},
            {"args",
             {{{"string", base + std::string(1, '\0') + "tail"}},
              {{"string", "1"}}}}}}}});
    ASSERT_EQ(t.Of("handled").size(), 1u);
    EXPECT_EQ(t.Of("handled")[0]["result"], false);
    EXPECT_EQ(block.state(), 0);
  }
  {
    SCOPED_TRACE("not ASCII");
    const std::string name = base + "-caf\xC3\xA9";
    OwnBlock block(name);
    const Transcript t =
        RunSteps({Evaluate("''", {{"control_block", name}})});
    ASSERT_EQ(t.Of("evaluate").size(), 1u);
    EXPECT_EQ(t.Of("evaluate")[0]["handled"], true);
    EXPECT_EQ(block.state(), 2);
  }
}

// The ResultBlock named in the renderer's mappings, or empty.
std::string MappedResultBlock(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const std::string marker = "/dev/shm/Local\\";
  std::string line;
  while (std::getline(maps, line)) {
    const size_t at = line.find(marker);
    if (at == std::string::npos)
      continue;
    std::string name = line.substr(at + std::strlen("/dev/shm/"));
    const size_t space = name.find(' ');
    return space == std::string::npos ? name : name.substr(0, space);
  }
  return std::string();
}

// Killed while it waits for the acknowledgement, the renderer cannot clean
// up; the host kit removed the ResultBlock's name when it opened the block,
// so nothing is left behind.
TEST(EvaluateTest, RendererKilledDuringTheWaitLeavesNoResultBlock) {
  constexpr int kKills = 100;
  const std::string path = ::testing::TempDir() + "/pelk-kill-" +
                           std::to_string(getpid()) + ".json";
  std::ofstream(path) << json(
      {{"frames", {{{"name", "main"}, {"url", "https://main.test/"}}}},
       {"steps", {Evaluate("'held'", {{"ack", nullptr}})}}}).dump();
  int killed = 0;
  int left = 0;
  for (int i = 0; i < kKills; ++i) {
    ChildProcess hostsim(
        {HOSTSIM_PATH, "--subprocess", PELK_SUBPROCESS_PATH, "--timeout",
         "30", path});
    const std::optional<std::string> line =
        hostsim.ReadLine(std::chrono::seconds(20));
    ASSERT_TRUE(line.has_value());
    const pid_t renderer = json::parse(*line)["pid"].get<pid_t>();
    std::string name;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((name = MappedResultBlock(renderer)).empty() &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_FALSE(name.empty()) << "run " << i << ": no ResultBlock mapped";
    // Well inside the 15-second wait, after the host has read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(kill(renderer, SIGKILL), 0);
    ++killed;
    hostsim.Wait(std::chrono::seconds(20));
    struct stat status;
    if (stat(("/dev/shm/" + name).c_str(), &status) == 0) {
      ++left;
      shm_unlink(("/" + name).c_str());
    }
  }
  unlink(path.c_str());
  EXPECT_EQ(killed, kKills);
  EXPECT_EQ(left, 0);
}

}  // namespace
