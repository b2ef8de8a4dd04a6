// What the host kit sees of a renderer that dies during its hand-off, of a
// read that comes too late, and of a request it gives up on, with the
// product's hand-off in a process of its own (hand_off_child).
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pelk_hostkit/evaluation_request.h"
#include "tests/product/child_process.h"

namespace {

using pelk_hostkit::EvaluationRequest;
using Status = EvaluationRequest::Status;
using Clock = std::chrono::steady_clock;

// Set in the copy of this binary that runs in a private /dev/shm.
constexpr char kInPrivateShm[] = "PELK_TEST_PRIVATE_SHM";

size_t CountObjects() {
  size_t count = 0;
  if (DIR* dir = opendir("/dev/shm")) {
    while (const dirent* entry = readdir(dir))
      count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

std::unique_ptr<EvaluationRequest> NewRequest() {
  std::string error;
  std::unique_ptr<EvaluationRequest> request = EvaluationRequest::Create(&error);
  EXPECT_TRUE(request) << error;
  return request;
}

// Runs |test| of this binary again in a mount namespace of its own, with a
// fresh tmpfs mounted with |options| on /dev/shm, so that nothing else on
// the machine shows in what it counts there. Its exit code, or nothing (with
// |why_not|) where that cannot be had: it needs root.
std::optional<int> RunInPrivateShm(const std::string& test,
                                   const std::string& options,
                                   std::string* why_not) {
  if (geteuid() != 0) {
    *why_not = "a private /dev/shm (unshare --mount) needs root";
    return std::nullopt;
  }
  ChildProcess probe({"/usr/bin/unshare", "--mount", "--propagation",
                      "private", "/bin/true"});
  if (probe.Wait(std::chrono::seconds(10)) != 0) {
    *why_not = "unshare --mount is refused here";
    return std::nullopt;
  }
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) {
    *why_not = "cannot find this test binary";
    return std::nullopt;
  }
  self[length] = '\0';
  ChildProcess inner(
      {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh",
       "-c",
       "mount -t tmpfs -o \"$0\" tmpfs /dev/shm && "
       "exec \"$1\" --gtest_filter=\"$2\"",
       options, self, test},
      {std::string(kInPrivateShm) + "=1"});
  while (std::optional<std::string> line =
             inner.ReadLine(std::chrono::seconds(120)))
    std::printf("  | %s\n", line->c_str());
  return inner.Wait(std::chrono::seconds(30));
}

// The body of a test runs in the private /dev/shm; outside it, the test
// only starts that run.
#define IN_PRIVATE_SHM(options)                                             \
  do {                                                                      \
    if (!std::getenv(kInPrivateShm)) {                                      \
      const ::testing::TestInfo* info =                                     \
          ::testing::UnitTest::GetInstance()->current_test_info();          \
      std::string why_not;                                                  \
      const std::optional<int> code = RunInPrivateShm(                      \
          std::string(info->test_suite_name()) + "." + info->name(),        \
          options, &why_not);                                               \
      if (!code)                                                            \
        GTEST_SKIP() << why_not;                                            \
      EXPECT_EQ(*code, 0);                                                  \
      return;                                                               \
    }                                                                       \
  } while (false)

// SIGKILL at moments drawn at random while the renderer hands over a
// result of megabytes: before it names its ResultBlock, while it fills it,
// while it waits, and right after the host acknowledged. Once the host kit
// has given up (the request's end), nothing is left in /dev/shm.
TEST(HandOffRecoveryTest, KilledRenderersLeaveNothingBehind) {
  IN_PRIVATE_SHM("size=256m");
  constexpr int kKills = 100;
  constexpr size_t kBytes = 2u << 20;
  const unsigned seed = std::random_device()();
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  int at_state[256] = {};
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    std::unique_ptr<EvaluationRequest> request = NewRequest();
    ASSERT_TRUE(request);
    ChildProcess renderer({HAND_OFF_CHILD_PATH, request->control_block_name(),
                           "large", std::to_string(kBytes)});
    const auto end = Clock::now() + std::chrono::seconds(20);
    if (kill % 4 == 3) {
      // The host reads and acknowledges; the renderer dies as it lets go.
      ASSERT_EQ(request->Wait(std::chrono::seconds(20)), Status::kReady);
      EXPECT_EQ(request->text().size(), kBytes);
      request->Acknowledge();
    } else {
      while (request->Poll() == Status::kPending && !request->reached())
        ASSERT_LT(Clock::now(), end);
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    }
    renderer.Kill();
    renderer.Wait(std::chrono::seconds(10));
    request->Poll();
    ++at_state[request->acknowledged() ? 0 : request->state()];
    request.reset();
    ASSERT_EQ(CountObjects(), 0u);
  }
  std::printf("kills after the acknowledgement %d, at StateWriting %d, "
              "StatePlacing %d, StateReady %d\n",
              at_state[0], at_state[pelk_wire::StateWriting],
              at_state[pelk_wire::StatePlacing],
              at_state[pelk_wire::StateReady]);
}

// The renderer cannot place the text: the host kit reports a failure with
// the renderer's reason, at once, and nothing is left behind.
TEST(HandOffRecoveryTest, TextThatCannotBePlacedIsAFailure) {
  const struct {
    const char* what;
    const char* options;
  } cases[] = {
      {"no memory for the text", "size=256k"},
      {"no inode for the ResultBlock", "nr_inodes=2"},
  };
  const char* which = std::getenv("PELK_TEST_CASE");
  if (!std::getenv(kInPrivateShm)) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].what);
      setenv("PELK_TEST_CASE", std::to_string(i).c_str(), 1);
      std::string why_not;
      const std::optional<int> code = RunInPrivateShm(
          "HandOffRecoveryTest.TextThatCannotBePlacedIsAFailure",
          cases[i].options, &why_not);
      unsetenv("PELK_TEST_CASE");
      if (!code)
        GTEST_SKIP() << why_not;
      EXPECT_EQ(*code, 0);
    }
    return;
  }
  ASSERT_TRUE(which);
  SCOPED_TRACE(cases[std::atoi(which)].what);
  constexpr size_t kBytes = 4u << 20;
  std::unique_ptr<EvaluationRequest> request = NewRequest();
  ASSERT_TRUE(request);
  ChildProcess renderer({HAND_OFF_CHILD_PATH, request->control_block_name(),
                         "large", std::to_string(kBytes)});
  EXPECT_EQ(request->Wait(std::chrono::seconds(20)), Status::kFailed);
  EXPECT_EQ(request->state(), pelk_wire::StateFailed);
  EXPECT_FALSE(request->has_result());
  EXPECT_EQ(request->error(), "the renderer could not place its " +
                                  std::to_string(kBytes) +
                                  "-byte result in shared memory");
  // No wait after a failure.
  EXPECT_EQ(renderer.Wait(std::chrono::seconds(10)), 0);
  EXPECT_EQ(CountObjects(), 1u);  // the ControlBlock
  request.reset();
  EXPECT_EQ(CountObjects(), 0u);
}

// Makes /dev/shm/|name| (an shm object) holding "forged", as uid |uid|
// (0: this process's user) with |umask|.
void Forge(const std::string& name, uid_t uid, const char* umask) {
  std::vector<std::string> command = {
      "/bin/sh", "-c", std::string("umask ") + umask +
                           " && printf forged > \"/dev/shm/$0\"",
      name};
  if (uid != 0) {
    command.insert(command.begin(),
                   {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                    "--regid=" + std::to_string(uid), "--clear-groups"});
  }
  ChildProcess forger(command);
  ASSERT_EQ(forger.Wait(std::chrono::seconds(10)), 0) << name;
}

// A host that reads after the renderer's limit gets an error, never text:
// not from the name once it is free, not from an object that this user or
// another one made under it since, and not from the renderer's next
// request.
TEST(HandOffRecoveryTest, LateReadsGetAnErrorNeverText) {
  const bool root = geteuid() == 0;
  if (!root)
    std::printf("another user's forgeries need root (setpriv): left out\n");
  const struct {
    const char* what;
    uid_t forger;       // 0: this user
    const char* umask;  // null: nothing forged
  } cases[] = {
      {"the name is free", 0, nullptr},
      {"this user made the name again", 0, "077"},
      {"another user made it, private", 65534, "077"},
      {"another user made it, readable by all", 65534, "022"},
  };
  struct Late {
    std::unique_ptr<EvaluationRequest> request;
    std::unique_ptr<ChildProcess> renderer;
  };
  std::vector<Late> late;
  for (const auto& c : cases) {
    if (c.forger != 0 && !root)
      continue;
    Late l{NewRequest(), nullptr};
    ASSERT_TRUE(l.request);
    l.renderer = std::make_unique<ChildProcess>(std::vector<std::string>{
        HAND_OFF_CHILD_PATH, l.request->control_block_name(), "text",
        "first"});
    late.push_back(std::move(l));
  }
  // One renderer goes on to its next request, for another host.
  std::unique_ptr<EvaluationRequest> first = NewRequest();
  std::unique_ptr<EvaluationRequest> second = NewRequest();
  ASSERT_TRUE(first && second);
  ChildProcess renderer({HAND_OFF_CHILD_PATH, first->control_block_name(),
                         "two", second->control_block_name()});

  // Every result is seen ready, and left unread past the limit.
  for (Late& l : late)
    ASSERT_EQ(l.request->Wait(std::chrono::seconds(10)), Status::kReady);
  ASSERT_EQ(first->Wait(std::chrono::seconds(10)), Status::kReady);
  for (Late& l : late)
    EXPECT_EQ(l.renderer->Wait(std::chrono::seconds(30)), 0);
  ASSERT_EQ(second->Wait(std::chrono::seconds(30)), Status::kReady);

  size_t i = 0;
  for (const auto& c : cases) {
    if (c.forger != 0 && !root)
      continue;
    SCOPED_TRACE(c.what);
    EvaluationRequest& request = *late[i++].request;
    if (c.umask)
      Forge(request.result_block_name(), c.forger, c.umask);
    EXPECT_EQ(request.text(), "");
    EXPECT_NE(request.error(), "");
    EXPECT_FALSE(request.has_result());
    std::printf("%s: %s\n", c.what, request.error().c_str());
    shm_unlink(("/" + request.result_block_name()).c_str());
  }
  {
    SCOPED_TRACE("the renderer's next request");
    EXPECT_NE(first->result_block_name(), second->result_block_name());
    EXPECT_EQ(first->text(), "");
    EXPECT_NE(first->error(), "");
    EXPECT_EQ(second->CopyText(), "second");
    EXPECT_TRUE(second->Acknowledge());
    EXPECT_EQ(renderer.Wait(std::chrono::seconds(10)), 0);
  }
}

}  // namespace
