// The result hand-off between two real processes: this test plays the host
// with a ControlBlock of its own, hand_off_child the renderer.
#include "evaluate/hand_off_result.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/product/child_process.h"

namespace pelk {

using pelk_wire::ControlBlock;
using pelk_wire::kAcknowledgeSeconds;
using pelk_wire::StateReady;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kFill = 0xA5;

std::string UniqueName(const char* what) {
  static int serial = 0;
  return std::string("pelk-test-") + what + "-" + std::to_string(getpid()) +
         "-" + std::to_string(++serial);
}

// The host's ControlBlock: a shm object of |size| bytes filled with kFill.
class HostBlock {
 public:
  explicit HostBlock(size_t size = ControlBlock::kSize)
      : name_(UniqueName("control")), size_(size) {
    const int fd = shm_open(("/" + name_).c_str(), O_RDWR | O_CREAT | O_EXCL,
                            0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    bytes_ = static_cast<uint8_t*>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    std::memset(bytes_, kFill, size);
  }
  ~HostBlock() {
    munmap(bytes_, size_);
    shm_unlink(("/" + name_).c_str());
  }

  const std::string& name() const { return name_; }
  uint8_t* bytes() { return bytes_; }
  uint8_t State() {
    return std::atomic_ref<uint8_t>(bytes_[0]).load(std::memory_order_acquire);
  }
  void Acknowledge(uint8_t value) {
    std::atomic_ref<uint8_t>(bytes_[0]).store(value, std::memory_order_release);
  }
  // Waits, within |limit|, for StateReady.
  bool WaitReady(std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + limit;
    while (State() != StateReady) {
      if (Clock::now() > end)
        return false;
      std::this_thread::yield();
    }
    return true;
  }
  uint32_t ResultLength() {
    const uint8_t* p = bytes_ + ControlBlock::kResultLengthOffset;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
  }
  std::string ResultName() {
    return reinterpret_cast<const char*>(bytes_ + ControlBlock::kResultNameOffset);
  }
  bool UntouchedFrom(size_t offset) {
    for (size_t i = offset; i < size_; ++i) {
      if (bytes_[i] != kFill)
        return false;
    }
    return true;
  }

 private:
  std::string name_;
  size_t size_;
  uint8_t* bytes_ = nullptr;
};

// The renderer side in a child process; |env| is added to this process's
// environment.
class Child {
 public:
  Child(const std::string& control_name, const char* mode,
        const std::string& argument, std::vector<std::string> env = {}) {
    std::vector<std::string> args = {HAND_OFF_CHILD_PATH, control_name, mode,
                                     argument};
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e)
      env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, HAND_OFF_CHILD_PATH, nullptr, nullptr,
                          argv.data(), envp.data()),
              0);
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // Exit code, or -1 when the child does not end within |limit| or ends by
  // a signal.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end)
        return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// A ResultBlock number of this test process's own, never a pid's.
uint32_t UniqueNumber() {
  static uint32_t serial = 0;
  return 0x80000000u | (static_cast<uint32_t>(getpid()) << 8) | ++serial;
}

std::string Hex(uint32_t number) {
  char text[9];
  std::snprintf(text, sizeof(text), "%x", number);
  return text;
}

// Makes the child draw |numbers| in turn, the last one forever.
std::vector<std::string> Draws(std::initializer_list<uint32_t> numbers) {
  std::string list;
  for (uint32_t n : numbers)
    list += (list.empty() ? "" : ",") + Hex(n);
  return {std::string("LD_PRELOAD=") + SCRIPTED_RANDOM_SHIM_PATH,
          "PELK_TEST_DRAWS=" + list};
}

bool IsResultBlockName(const std::string& name) {
  return std::regex_match(name, std::regex(R"(Local\\(0|[1-9a-f][0-9a-f]{0,7}))"));
}

bool ObjectExists(const std::string& name) {
  struct stat status;
  return stat(("/dev/shm/" + name).c_str(), &status) == 0;
}

// Opens the ResultBlock and reads |length| bytes of it.
std::string ReadResult(const std::string& name, size_t length) {
  const int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
  if (fd < 0)
    return "<missing>";
  struct stat status;
  fstat(fd, &status);
  EXPECT_EQ(static_cast<size_t>(status.st_size), length);
  void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED)
    return "<unmappable>";
  std::string text(static_cast<const char*>(view), length);
  munmap(view, length);
  return text;
}

TEST(ResultBlockTest, NameIsLocalAndTheNumberInHex) {
  EXPECT_EQ(ResultBlock::Name(0x1a2b3c), "Local\\1a2b3c");
  EXPECT_EQ(ResultBlock::Name(0xffffffff), "Local\\ffffffff");
  EXPECT_EQ(ResultBlock::Name(0), "Local\\0");
}

TEST(HandOffResultTest, TextArrivesAndEachAcknowledgementEndsTheWait) {
  for (const uint8_t acknowledgement : {0, 1, 3}) {
    SCOPED_TRACE(acknowledgement);
    HostBlock block;
    Child child(block.name(), "text", "caf\xC3\xA9!");
    ASSERT_TRUE(block.WaitReady());
    EXPECT_EQ(block.ResultLength(), 6u);
    const std::string name = block.ResultName();
    EXPECT_TRUE(IsResultBlockName(name)) << name;
    // Drawn, not the predictable pid.
    EXPECT_NE(name, ResultBlock::Name(static_cast<uint32_t>(child.pid())));
    EXPECT_TRUE(block.UntouchedFrom(ControlBlock::kResultNameOffset +
                                    name.size() + 1));
    EXPECT_EQ(ReadResult(name, 6), "caf\xC3\xA9!");
    block.Acknowledge(acknowledgement);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(block.State(), acknowledgement);
    EXPECT_FALSE(ObjectExists(name));
  }
}

TEST(HandOffResultTest, EmptyTextWritesOnlyTheStateAndDoesNotWait) {
  const uint32_t number = UniqueNumber();
  HostBlock block;
  Child child(block.name(), "text", "", Draws({number}));
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(block.State(), StateReady);
  EXPECT_TRUE(block.UntouchedFrom(1));
  EXPECT_FALSE(ObjectExists(ResultBlock::Name(number)));
}

TEST(HandOffResultTest, UnreachableControlBlockWritesNothing) {
  const uint32_t number = UniqueNumber();
  // Missing, too small to map, and a name that cannot be an object.
  {
    Child child(UniqueName("missing"), "text", "abc");
    EXPECT_EQ(child.Wait(), 1);
  }
  {
    HostBlock block(16);
    Child child(block.name(), "text", "abc", Draws({number}));
    EXPECT_EQ(child.Wait(), 1);
    EXPECT_TRUE(block.UntouchedFrom(0));
    EXPECT_FALSE(ObjectExists(ResultBlock::Name(number)));
  }
  {
    Child child("pelk/slash", "text", "abc");
    EXPECT_EQ(child.Wait(), 1);
  }
}

// An object that already has the drawn name, whoever made it and however it
// is sized or shared, is left as it is: the text goes under the next number.
TEST(HandOffResultTest, TakenResultBlockNameCostsADrawNotTheResult) {
  const struct {
    const char* what;
    mode_t mode;
    size_t size;
    uid_t owner;  // 0: this user
  } cases[] = {
      {"stale, too small", 0600, 1, 0},
      {"stale, big enough", 0600, 4096, 0},
      {"readable by others", 0644, 4096, 0},
      {"another user's", 0600, 4096, 65534},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != 0 && geteuid() != 0)
      continue;  // only root can make another user's object
    const uint32_t taken = UniqueNumber();
    const uint32_t free_number = UniqueNumber();
    const std::string squatter = "/" + ResultBlock::Name(taken);
    const int fd = shm_open(squatter.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(c.size)), 0);
    ASSERT_EQ(pwrite(fd, "Q", 1, 0), 1);
    if (c.owner != 0) {
      ASSERT_EQ(fchown(fd, c.owner, c.owner), 0);
    }

    HostBlock block;
    Child child(block.name(), "text", "secret", Draws({taken, free_number}));
    ASSERT_TRUE(block.WaitReady());
    EXPECT_EQ(block.ResultName(), ResultBlock::Name(free_number));
    EXPECT_EQ(ReadResult(block.ResultName(), block.ResultLength()), "secret");
    block.Acknowledge(0);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_FALSE(ObjectExists(ResultBlock::Name(free_number)));

    // The other object: still there, untouched.
    struct stat status;
    ASSERT_EQ(fstat(fd, &status), 0);
    EXPECT_EQ(static_cast<size_t>(status.st_size), c.size);
    EXPECT_EQ(status.st_mode & 0777, c.mode);
    char first = 0;
    EXPECT_EQ(pread(fd, &first, 1, 0), 1);
    EXPECT_EQ(first, 'Q');
    close(fd);
    EXPECT_TRUE(ObjectExists(ResultBlock::Name(taken)));
    shm_unlink(squatter.c_str());
  }
}

// Every number drawn is taken: the hand-off says that it failed, with the
// length it could not place and no name, and does not wait.
TEST(HandOffResultTest, NoFreeResultBlockNameIsAFailureWithoutWait) {
  const uint32_t taken = UniqueNumber();
  const std::string squatter = "/" + ResultBlock::Name(taken);
  const int fd = shm_open(squatter.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  HostBlock block;
  Child child(block.name(), "text", "secret", Draws({taken}));
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(block.State(), pelk_wire::StateFailed);
  EXPECT_EQ(block.ResultLength(), 6u);
  EXPECT_EQ(block.ResultName(), "");
  // Past the last name tried (it stood in the field while it was tried).
  EXPECT_TRUE(block.UntouchedFrom(ControlBlock::kResultNameOffset +
                                  squatter.size()));
  shm_unlink(squatter.c_str());
}

TEST(HandOffResultTest, EveryRequestDrawsANameOfItsOwn) {
  HostBlock block;
  Child child(block.name(), "repeat", "2");
  std::string names[2];
  for (std::string& name : names) {
    ASSERT_TRUE(block.WaitReady());
    name = block.ResultName();
    EXPECT_EQ(ReadResult(name, block.ResultLength()), "xyz");
    block.Acknowledge(0);
  }
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(IsResultBlockName(names[0])) << names[0];
  EXPECT_NE(names[1], names[0]);
}

// The host gives up (StateAbandoned) before the renderer has reached the
// block, while it places a large text, and while it waits: the renderer
// stops at once, writes nothing more and leaves no object.
TEST(HandOffResultTest, AbandonedRequestEndsTheRenderersPartAtOnce) {
  const struct {
    const char* what;
    uint8_t abandon_at;  // the state at which the host gives up
  } cases[] = {
      {"before the renderer", 0},
      {"while it places the text", pelk_wire::StatePlacing},
      {"while it waits", StateReady},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t number = UniqueNumber();
    HostBlock block;
    if (c.abandon_at == 0)
      block.Acknowledge(pelk_wire::StateAbandoned);
    Child child(block.name(), "large", std::to_string(16u << 20),
                Draws({number}));
    if (c.abandon_at != 0) {
      // The text takes milliseconds to place; whichever of the two
      // states is seen, the host gives up there.
      const auto end = Clock::now() + std::chrono::seconds(20);
      uint8_t seen = 0;
      while ((seen = block.State()) != c.abandon_at &&
             !(c.abandon_at == pelk_wire::StatePlacing && seen == StateReady))
        ASSERT_LT(Clock::now(), end);
      std::atomic_ref<uint8_t>(block.bytes()[0])
          .exchange(pelk_wire::StateAbandoned);
    }
    // Well within the renderer's own limit of 15 seconds.
    EXPECT_EQ(child.Wait(std::chrono::seconds(kAcknowledgeSeconds / 2)), 0);
    EXPECT_EQ(block.State(), pelk_wire::StateAbandoned);
    EXPECT_FALSE(ObjectExists(ResultBlock::Name(number)));
    if (c.abandon_at == 0) {
      EXPECT_TRUE(block.UntouchedFrom(1));
    }
  }
}

// The host shrinks its block while the renderer waits: that hand-off fails
// as if the block could not be reached, and the process lives on.
TEST(HandOffResultTest, ControlBlockShrunkDuringTheWaitEndsTheHandOff) {
  HostBlock block;
  Child child(block.name(), "text", "abc");
  ASSERT_TRUE(block.WaitReady());
  const std::string name = block.ResultName();
  const int fd = shm_open(("/" + block.name()).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 0), 0);
  close(fd);
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_FALSE(ObjectExists(name));
}

// A bus error elsewhere in the process, during the wait, is not the
// hand-off's: the handler the process had before gets it.
TEST(HandOffResultTest, OtherBusErrorsGoToTheHandlerInPlaceBefore) {
  HostBlock block;
  Child child(block.name(), "stray_fault", "abc");
  ASSERT_TRUE(block.WaitReady());
  // The child ends from its own handler, mid-wait, where nothing withdraws
  // its ResultBlock's name: the host does, as the host kit does on opening.
  const std::string result = block.ResultName();
  EXPECT_EQ(child.Wait(), 42);
  EXPECT_TRUE(ObjectExists(result));
  shm_unlink(("/" + result).c_str());
}

// The renderer's parent ends while it waits, before the host has read the
// result: the parent watch withdraws the ResultBlock's name as the process
// ends, with a pidfd and without one.
TEST(HandOffResultTest, ParentEndingDuringTheWaitLeavesNoResultBlock) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const struct {
    const char* what;
    std::vector<std::string> env;
  } cases[] = {
      {"pidfd", {}},
      {"parent-death signal",
       {std::string("LD_PRELOAD=") + NO_PIDFD_SHIM_PATH}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostBlock block;
    // A shell as the parent, so that the parent can be taken away.
    ChildProcess parent({"/bin/sh", "-c", "\"$0\" \"$@\" & echo $!; wait",
                         HAND_OFF_CHILD_PATH, block.name(), "watched", "abc"},
                        c.env);
    const std::optional<std::string> line =
        parent.ReadLine(std::chrono::seconds(10));
    ASSERT_TRUE(line.has_value());
    ASSERT_TRUE(block.WaitReady());
    const std::string name = block.ResultName();
    EXPECT_TRUE(ObjectExists(name));
    parent.Kill();
    parent.Wait(std::chrono::seconds(5));
    EXPECT_EQ(WaitForExit(std::stoi(*line), std::chrono::seconds(5)), 0);
    EXPECT_FALSE(ObjectExists(name));
  }
}

TEST(HandOffResultTest, LargeResultArrivesIntact) {
  constexpr size_t kBytes = (64u << 20) + 7;
  HostBlock block;
  Child child(block.name(), "large", std::to_string(kBytes));
  ASSERT_TRUE(block.WaitReady(std::chrono::seconds(60)));
  ASSERT_EQ(block.ResultLength(), kBytes);
  const std::string text = ReadResult(block.ResultName(), kBytes);
  block.Acknowledge(0);
  ASSERT_EQ(text.size(), kBytes);
  bool intact = true;
  for (size_t i = 0; i < kBytes && intact; ++i)
    intact = text[i] == static_cast<char>('a' + i % 26);
  EXPECT_TRUE(intact);
  EXPECT_EQ(child.Wait(), 0);
}

TEST(HandOffResultTest, ThousandRequestsLeaveNothingBehind) {
  constexpr int kRequests = 1000;
  HostBlock block;
  // The host acknowledges every StateReady at once, from this thread.
  Child child(block.name(), "repeat", std::to_string(kRequests));
  for (int i = 0; i < kRequests; ++i) {
    ASSERT_TRUE(block.WaitReady()) << i;
    block.Acknowledge(0);
  }
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_FALSE(ObjectExists(block.ResultName()));
}

// The renderer takes its result back: the state no longer reads
// StateReady, the name field is empty, the object is gone.
TEST(HandOffResultTest, UnacknowledgedResultIsWithdrawnAfterFifteenSeconds) {
  HostBlock block;
  const auto start = Clock::now();
  Child child(block.name(), "text", "abc");
  ASSERT_TRUE(block.WaitReady());
  const std::string name = block.ResultName();
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(kAcknowledgeSeconds));
  EXPECT_EQ(block.State(), pelk_wire::StateWithdrawn);
  EXPECT_EQ(block.ResultName(), "");
  EXPECT_FALSE(ObjectExists(name));
}

}  // namespace

}  // namespace pelk
