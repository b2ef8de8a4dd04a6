// The host kit's shared-memory client against a renderer-side writer in
// another process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pelk_hostkit/control_block.h"
#include "pelk_hostkit/evaluation_request.h"

extern char** environ;

namespace {

using pelk_hostkit::ControlBlock;

bool ObjectExists(const std::string& name) {
  const int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

pid_t StartWriter(const std::string& block, const char* mode,
                  const std::string& text) {
  std::string program = HOSTKIT_BLOCK_WRITER;
  std::string mode_arg = mode;
  char* argv[] = {program.data(), const_cast<char*>(block.c_str()),
                  mode_arg.data(), const_cast<char*>(text.c_str()), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ),
            0);
  return pid;
}

int WaitForWriter(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForReady(const ControlBlock& block) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline)
    if (block.ReadState() == pelk_hostkit::kStateReady) return true;
  return false;
}

TEST(ControlBlockTest, CreatesFreshZeroFilledBlocksAndRemovesThem) {
  std::string error;
  auto first = ControlBlock::Create(&error);
  ASSERT_TRUE(first) << error;
  auto second = ControlBlock::Create(&error, 16);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(first->name(), second->name());
  // Drawn from the system's random source: nothing for another user to
  // foresee and take first.
  for (const auto* block : {first.get(), second.get()})
    EXPECT_TRUE(std::regex_match(block->name(),
                                 std::regex(R"(Local\\pelk-cb-[0-9a-f]{16})")))
        << block->name();
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(second->size(), 16u);
  for (size_t i = 0; i < first->size(); ++i) EXPECT_EQ(first->data()[i], 0);
  const std::string name = first->name();
  EXPECT_TRUE(ObjectExists(name));
  first.reset();
  EXPECT_FALSE(ObjectExists(name));
}

TEST(ControlBlockTest, ReadsTheResultAcrossProcessesThenAcknowledges) {
  const struct {
    const char* mode;
    std::string text;
    uint8_t ack;
    bool has_result;
    bool ok;
  } kCases[] = {
      {"text", "caf\xC3\xA9!", 0, true, true},
      {"text", std::string(100000, 'z'), 3, true, true},
      {"empty", "", 0, false, true},
      {"long", "abc", 0, true, false},
      {"nonul", "abc", 1, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    std::string error;
    auto block = ControlBlock::Create(&error);
    ASSERT_TRUE(block) << error;
    const pid_t writer = StartWriter(block->name(), c.mode, c.text);
    ASSERT_TRUE(WaitForReady(*block));
    const pelk_hostkit::ResultRead read = block->ReadResult();
    EXPECT_EQ(read.ok(), c.ok) << read.error;
    EXPECT_EQ(read.has_result, c.has_result);
    if (c.ok && c.has_result) {
      EXPECT_EQ(read.length, c.text.size());
      EXPECT_EQ(read.text, c.text);
      EXPECT_EQ(read.block_name, "Local\\w" + std::to_string(writer));
    }
    block->WriteState(c.ack);
    EXPECT_EQ(WaitForWriter(writer), c.ack);
    if (!read.block_name.empty()) {
      EXPECT_FALSE(ObjectExists(read.block_name));
    }
  }
}

TEST(ControlBlockTest, DistrustsTheResultFields) {
  uint8_t image[64] = {};
  image[0] = pelk_hostkit::kStateReady;
  EXPECT_FALSE(pelk_hostkit::ParseResultFields(image, 63).ok());  // too small
  std::memset(image + 5, 'n', 59);
  EXPECT_FALSE(pelk_hostkit::ParseResultFields(image, 64).ok());  // no NUL
  image[63] = 0;  // 58 characters and the NUL: the longest name
  auto longest = pelk_hostkit::ParseResultFields(image, 64);
  ASSERT_TRUE(longest.ok()) << longest.error;
  EXPECT_EQ(longest.block_name, std::string(58, 'n'));
  image[5] = 0;
  auto none = pelk_hostkit::ParseResultFields(image, 64);
  EXPECT_TRUE(none.ok());
  EXPECT_FALSE(none.has_result);

  // A name that no mapping has.
  std::string error;
  auto block = ControlBlock::Create(&error);
  ASSERT_TRUE(block) << error;
  std::memcpy(block->data() + 5, "Local\\absent", 13);
  block->data()[1] = 3;
  auto missing = block->ReadResult();
  EXPECT_FALSE(missing.ok());
}

// A ResultBlock that is not this user's own and private cannot have come
// from a renderer of this user: it is neither read nor removed.
TEST(ControlBlockTest, RefusesAResultBlockThatIsNotThisUsersOwnAndPrivate) {
  const struct {
    const char* what;
    uid_t owner;  // 0: this user
    mode_t mode;
    const char* error;
  } cases[] = {
      {"this user's, readable by others", 0, 0644, "has mode 0644, not 0600"},
      {"this user's, writable by the group", 0, 0620, "has mode 0620"},
      {"another user's, private", 65534, 0600, "belongs to uid 65534"},
      {"another user's, readable by all", 65534, 0644, "belongs to uid 65534"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != 0 && geteuid() != 0) {
      std::printf("%s: needs root to make another user's object\n", c.what);
      continue;
    }
    const std::string name = "Local\\forged-" + std::to_string(getpid());
    const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL,
                            0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "forged", 6), 6);
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(fchown(fd, c.owner, c.owner), 0);
    }
    close(fd);

    std::string error;
    auto block = ControlBlock::Create(&error);
    ASSERT_TRUE(block) << error;
    block->data()[1] = 6;
    std::memcpy(block->data() + 5, name.c_str(), name.size() + 1);
    block->WriteState(pelk_hostkit::kStateReady);
    const pelk_hostkit::ResultRead read = block->ReadResult();
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
    EXPECT_EQ(read.text, "");
    block->RemoveResultBlock();
    EXPECT_TRUE(ObjectExists(name));
    shm_unlink(("/" + name).c_str());
  }
}

}  // namespace

namespace {

using pelk_hostkit::EvaluationRequest;
using Status = EvaluationRequest::Status;

// The whole request against the renderer's side in another process: the
// text in place and as a copy, the acknowledgement rules, the outcomes
// without a result.
TEST(EvaluationRequestTest, CompletesOnTheStateByteAndAcknowledgesOnce) {
  const struct {
    const char* mode;
    std::string text;
    bool has_result;
    bool error;
  } kCases[] = {
      {"text", "caf\xC3\xA9!", true, false},
      {"text", std::string(100000, 'q'), true, false},
      {"empty", "", false, false},
      {"long", "abc", false, true},
      {"nonul", "abc", false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    std::string error;
    auto request = EvaluationRequest::Create(&error);
    ASSERT_TRUE(request) << error;
    EXPECT_FALSE(request->Acknowledge());  // nothing to acknowledge yet
    const pid_t writer = StartWriter(request->control_block_name(), c.mode, c.text);
    ASSERT_EQ(request->Wait(std::chrono::seconds(10)), Status::kReady);
    EXPECT_TRUE(request->reached());
    EXPECT_EQ(request->state(), pelk_hostkit::kStateReady);
    EXPECT_EQ(request->Poll(), Status::kReady);
    if (c.has_result) {
      const std::string_view in_place = request->text();
      EXPECT_EQ(in_place, c.text);
      EXPECT_EQ(request->CopyText(), c.text);
      EXPECT_EQ(request->result_length(), c.text.size());
      EXPECT_EQ(request->result_block_name(), "Local\\w" + std::to_string(writer));
    } else {
      EXPECT_TRUE(request->text().empty());
    }
    EXPECT_EQ(request->has_result(), c.has_result);
    EXPECT_EQ(!request->error().empty(), c.error) << request->error();
    // StateReady itself would not end the renderer's wait.
    EXPECT_FALSE(request->Acknowledge(pelk_hostkit::kStateReady));
    EXPECT_TRUE(request->Acknowledge(3));
    EXPECT_FALSE(request->Acknowledge(4));
    EXPECT_EQ(request->acknowledged(), 3);
    EXPECT_TRUE(request->text().empty());  // released with the acknowledgement
    // Without a result the renderer does not wait for the acknowledgement.
    EXPECT_EQ(WaitForWriter(writer), std::string(c.mode) == "empty" ? 0 : 3);
  }
}

TEST(EvaluationRequestTest, EndsOnTimeOutOrCancelWithoutAReply) {
  std::string error;
  auto request = EvaluationRequest::Create(&error);
  ASSERT_TRUE(request) << error;
  EXPECT_EQ(request->Poll(), Status::kPending);
  // Past the spinning and yielding phases, into the sleeps.
  EXPECT_EQ(request->Wait(std::chrono::milliseconds(60)), Status::kTimedOut);
  EXPECT_FALSE(request->reached());
  EXPECT_FALSE(request->Acknowledge());

  // Cancel from another thread ends a wait that would last a minute.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    request->Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(request->Wait(std::chrono::seconds(60)), Status::kCancelled);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

  // A late renderer is still seen: the request stays usable after a time-out.
  auto late = EvaluationRequest::Create(&error);
  ASSERT_TRUE(late) << error;
  EXPECT_EQ(late->Wait(std::chrono::milliseconds(1)), Status::kTimedOut);
  const pid_t writer = StartWriter(late->control_block_name(), "text", "late");
  EXPECT_EQ(late->Wait(std::chrono::seconds(10)), Status::kReady);
  EXPECT_EQ(late->text(), "late");
  EXPECT_TRUE(late->Acknowledge());
  EXPECT_EQ(WaitForWriter(writer), 0);
}

// What the host's time-out cannot tell alone: a renderer that never came
// from one that got there after the host stopped looking. Abandon's
// exchange learns the byte's value at the moment of giving up.
TEST(EvaluationRequestTest, AbandonTellsALateRendererFromOneThatNeverCame) {
  std::string error;
  auto absent = EvaluationRequest::Create(&error);
  ASSERT_TRUE(absent) << error;
  EXPECT_EQ(absent->Wait(std::chrono::milliseconds(1)), Status::kTimedOut);
  EXPECT_TRUE(absent->Abandon());
  EXPECT_EQ(absent->abandoned(), 0);
  EXPECT_FALSE(absent->late());

  auto late = EvaluationRequest::Create(&error);
  ASSERT_TRUE(late) << error;
  EXPECT_EQ(late->Wait(std::chrono::milliseconds(1)), Status::kTimedOut);
  // The test's own view of the byte, so that the request looks no more.
  const int fd = shm_open(("/" + late->control_block_name()).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  void* view = mmap(nullptr, 64, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  ASSERT_NE(view, MAP_FAILED);
  const pid_t writer = StartWriter(late->control_block_name(), "text", "late");
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::atomic_ref<uint8_t>(*static_cast<uint8_t*>(view))
                 .load(std::memory_order_acquire) != pelk_hostkit::kStateReady &&
         std::chrono::steady_clock::now() < bound)
    std::this_thread::yield();
  munmap(view, 64);
  EXPECT_EQ(late->state(), 0);  // as last seen
  EXPECT_TRUE(late->Abandon());
  EXPECT_EQ(late->abandoned(), pelk_hostkit::kStateReady);
  EXPECT_TRUE(late->late());
  // The writer stops at once on the abandonment.
  EXPECT_EQ(WaitForWriter(writer), pelk_hostkit::kStateAbandoned);
}

}  // namespace
