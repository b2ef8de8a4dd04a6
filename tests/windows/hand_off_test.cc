// The result hand-off between two Windows processes: this test plays the
// host, with a named "Local\..." ControlBlock, and hand_off_child calls the
// product's HandOffResult in a process of its own.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pelk_hostkit/control_block.h"
#include "pelk_hostkit/evaluation_request.h"
#include "tests/windows/win_test_util.h"

namespace {

using wintest::OwnedHandle;

constexpr size_t kBlockSize = 64;
constexpr uint8_t kHostInitial = 0;
constexpr uint8_t kWriting = 1;
constexpr uint8_t kReady = 2;
constexpr uint8_t kPlacing = 0x10;
constexpr uint8_t kFailed = 0x11;
constexpr uint8_t kWithdrawn = 0x12;
constexpr uint8_t kAbandoned = 0x13;
constexpr DWORD kChildTrue = 10;
constexpr DWORD kChildFalse = 20;
// "héllo" in UTF-8.
const std::string kText = "h\xC3\xA9llo";

// What the host's block holds before the hand-off, so that any byte written
// where it should not be shows.
uint8_t Filler(size_t offset) {
  return offset == 0 ? kHostInitial : static_cast<uint8_t>(0xA0 + offset);
}

class ControlBlock {
 public:
  ControlBlock() {
    static int counter = 0;
    name_ = "Local\\pelk-test-" + std::to_string(GetCurrentProcessId()) +
            "-" + std::to_string(++counter);
    mapping_.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                      PAGE_READWRITE, 0, kBlockSize,
                                      name_.c_str()));
    if (mapping_.valid())
      view_ = static_cast<uint8_t*>(
          MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, kBlockSize));
    if (view_) {
      for (size_t i = 0; i < kBlockSize; ++i)
        view_[i] = Filler(i);
    }
  }
  ~ControlBlock() {
    if (view_)
      UnmapViewOfFile(view_);
  }

  bool ok() const { return view_ != nullptr; }
  const std::string& name() const { return name_; }
  // The host's bytes again behind the state byte, so that a second request
  // in this block is checked as the first was: a shorter name than the last
  // one would otherwise leave that one's NUL behind its own.
  void Refill() {
    for (size_t i = 1; i < kBlockSize; ++i)
      view_[i] = Filler(i);
  }
  std::atomic_ref<uint8_t> state() { return std::atomic_ref<uint8_t>(*view_); }
  std::vector<uint8_t> Snapshot() const {
    return std::vector<uint8_t>(view_, view_ + kBlockSize);
  }

  // Spins until the state byte reads |value|, up to |milliseconds|. Takes a
  // copy of the block the moment it does, and keeps every value it saw.
  bool SpinUntil(uint8_t value, DWORD milliseconds,
                 std::vector<uint8_t>* snapshot,
                 std::vector<uint8_t>* seen = nullptr) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
      const uint8_t now = state().load(std::memory_order_acquire);
      if (seen && (seen->empty() || seen->back() != now))
        seen->push_back(now);
      if (now == value) {
        *snapshot = Snapshot();
        return true;
      }
      if (GetTickCount64() > deadline)
        return false;
    }
  }

 private:
  std::string name_;
  OwnedHandle mapping_;
  uint8_t* view_ = nullptr;
};

OwnedHandle StartChild(const std::string& block_name, const wchar_t* mode) {
  return wintest::StartProcess(
      wintest::ProgramFolder() + L"pelk_win_hand_off_child.exe",
      {wintest::Widen(block_name), mode});
}

uint32_t LengthAt1(const std::vector<uint8_t>& block) {
  return block[1] | block[2] << 8 | block[3] << 16 |
         static_cast<uint32_t>(block[4]) << 24;
}

// The name at offset 5 up to its NUL, and checks that nothing behind the NUL
// was touched.
std::string NameAt5(const std::vector<uint8_t>& block) {
  const auto* start = reinterpret_cast<const char*>(block.data() + 5);
  const size_t length = strnlen(start, kBlockSize - 5);
  EXPECT_LT(length, kBlockSize - 5) << "no NUL";
  for (size_t i = 5 + length + 1; i < kBlockSize; ++i)
    EXPECT_EQ(block[i], Filler(i)) << "offset " << i;
  return std::string(start, length);
}

// The ResultBlock's bytes, read by its name as the host reads them.
bool ReadResultBlock(const std::string& name, size_t length,
                     std::string* text) {
  OwnedHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
  if (!mapping.valid())
    return false;
  const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, length);
  if (!view)
    return false;
  text->assign(static_cast<const char*>(view), length);
  UnmapViewOfFile(view);
  return true;
}

bool MappingExists(const std::string& name) {
  OwnedHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
  return mapping.valid();
}

DWORD WaitChild(HANDLE child, DWORD milliseconds) {
  bool ended = false;
  const DWORD code = wintest::WaitForExitCode(child, milliseconds, &ended);
  if (!ended)
    TerminateProcess(child, 1);
  EXPECT_TRUE(ended) << "the hand-off did not return in time";
  return code;
}

// A hand-off with text, up to the point where the host has read it; the
// child is then waiting for the acknowledgement. Returns the result name.
std::string ExpectTextHandedOff(ControlBlock* block, HANDLE child,
                                const std::string& text) {
  std::vector<uint8_t> ready;
  std::vector<uint8_t> seen;
  EXPECT_TRUE(block->SpinUntil(kReady, 20000, &ready, &seen));
  if (ready.empty())
    return std::string();
  // The byte goes from the host's value to StateWriting to StatePlacing
  // (and back to StateWriting for each name that is taken) to StateReady,
  // and nowhere else (a quick writer may hide the steps between).
  for (uint8_t value : seen)
    EXPECT_TRUE(value == kHostInitial || value == kWriting ||
                value == kPlacing || value == kReady) << int(value);
  EXPECT_EQ(seen.back(), kReady);
  // Length and name were in place when StateReady showed.
  EXPECT_EQ(LengthAt1(ready), text.size());
  const std::string name = NameAt5(ready);
  const std::regex format(R"(Local\\[1-9a-f][0-9a-f]{0,7})");
  EXPECT_TRUE(std::regex_match(name, format)) << name;
  std::string content;
  EXPECT_TRUE(ReadResultBlock(name, text.size(), &content)) << name;
  EXPECT_EQ(content, text);
  EXPECT_EQ(WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the hand-off returned before the host acknowledged";
  return name;
}

class AcknowledgementTest : public testing::TestWithParam<int> {};

TEST_P(AcknowledgementTest, HostsValueEndsTheWaitAndReleasesTheResult) {
  ControlBlock block;
  ASSERT_TRUE(block.ok()) << "error " << GetLastError();
  OwnedHandle child = StartChild(block.name(), L"text");
  ASSERT_TRUE(child.valid());
  const std::string name = ExpectTextHandedOff(&block, child.get(), kText);
  ASSERT_FALSE(name.empty());

  const uint8_t ack = static_cast<uint8_t>(GetParam());
  block.state().store(ack, std::memory_order_release);
  EXPECT_EQ(WaitChild(child.get(), 5000), kChildTrue);
  EXPECT_EQ(block.state().load(), ack) << "the byte is the host's";
  EXPECT_FALSE(MappingExists(name)) << "the ResultBlock outlived the wait";
}

INSTANTIATE_TEST_SUITE_P(HostValues, AcknowledgementTest,
                         testing::Values(0, 1, 3),
                         [](const testing::TestParamInfo<int>& info) {
                           return "ack" + std::to_string(info.param);
                         });

TEST(HandOffTest, EmptyTextWritesOnlyTheStateByteAndDoesNotWait) {
  ControlBlock block;
  ASSERT_TRUE(block.ok());
  OwnedHandle child = StartChild(block.name(), L"empty");
  ASSERT_TRUE(child.valid());
  // No acknowledgement comes: the hand-off must not wait for one.
  EXPECT_EQ(WaitChild(child.get(), 5000), kChildTrue);
  const std::vector<uint8_t> after = block.Snapshot();
  EXPECT_EQ(after[0], kReady);
  for (size_t i = 1; i < kBlockSize; ++i)
    EXPECT_EQ(after[i], Filler(i)) << "offset " << i;
}

TEST(HandOffTest, MissingControlBlockGivesFalseAndWritesNothing) {
  ControlBlock block;
  ASSERT_TRUE(block.ok());
  OwnedHandle child = StartChild(block.name() + "-missing", L"text");
  ASSERT_TRUE(child.valid());
  EXPECT_EQ(WaitChild(child.get(), 5000), kChildFalse);
  const std::vector<uint8_t> after = block.Snapshot();
  for (size_t i = 0; i < kBlockSize; ++i)
    EXPECT_EQ(after[i], Filler(i)) << "offset " << i;
}

TEST(HandOffTest, EveryRequestDrawsANameOfItsOwn) {
  ControlBlock block;
  ASSERT_TRUE(block.ok());
  OwnedHandle child = StartChild(block.name(), L"twice");
  ASSERT_TRUE(child.valid());
  const std::string first = ExpectTextHandedOff(&block, child.get(), kText);
  ASSERT_FALSE(first.empty());
  block.Refill();
  block.state().store(kHostInitial, std::memory_order_release);
  const std::string second =
      ExpectTextHandedOff(&block, child.get(), "second");
  EXPECT_NE(second, first);
  block.state().store(3, std::memory_order_release);
  EXPECT_EQ(WaitChild(child.get(), 5000), kChildTrue);
}

// A mapping that already has the drawn name is someone else's: it is left as
// it is, and the text goes under the next number.
TEST(HandOffTest, TakenResultBlockNameCostsADrawNotTheResult) {
  const std::string taken = "Local\\a1b2c3d4";
  OwnedHandle squatter(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                          PAGE_READWRITE, 0, 4096,
                                          taken.c_str()));
  ASSERT_TRUE(squatter.valid());
  uint8_t* planted = static_cast<uint8_t*>(
      MapViewOfFile(squatter.get(), FILE_MAP_ALL_ACCESS, 0, 0, 4096));
  ASSERT_NE(planted, nullptr);
  std::memset(planted, 'Q', 4096);

  ControlBlock block;
  ASSERT_TRUE(block.ok());
  // The next name as long as the taken one, which stood in the field while
  // it was tried: nothing of it shows behind the NUL.
  SetEnvironmentVariableA("PELK_TEST_DRAWS", "a1b2c3d4,5e6f7a8b");
  OwnedHandle child = StartChild(block.name(), L"text");
  SetEnvironmentVariableA("PELK_TEST_DRAWS", nullptr);
  ASSERT_TRUE(child.valid());
  const std::string name = ExpectTextHandedOff(&block, child.get(), kText);
  EXPECT_EQ(name, "Local\\5e6f7a8b");
  block.state().store(0, std::memory_order_release);
  EXPECT_EQ(WaitChild(child.get(), 5000), kChildTrue);
  for (size_t i = 0; i < 4096; ++i)
    ASSERT_EQ(planted[i], 'Q') << "offset " << i;
  UnmapViewOfFile(planted);
}

// Every name drawn is taken: the hand-off says that it failed (the length
// it could not place, no name) and does not wait.
TEST(HandOffTest, NoFreeResultBlockNameIsAFailure) {
  const std::string taken = "Local\\a1b2c3d5";
  OwnedHandle squatter(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                          PAGE_READWRITE, 0, 4096,
                                          taken.c_str()));
  ASSERT_TRUE(squatter.valid());
  ControlBlock block;
  ASSERT_TRUE(block.ok());
  SetEnvironmentVariableA("PELK_TEST_DRAWS", "a1b2c3d5");
  OwnedHandle child = StartChild(block.name(), L"text");
  SetEnvironmentVariableA("PELK_TEST_DRAWS", nullptr);
  ASSERT_TRUE(child.valid());
  EXPECT_EQ(WaitChild(child.get(), 5000), kChildTrue);
  const std::vector<uint8_t> after = block.Snapshot();
  EXPECT_EQ(after[0], kFailed);
  EXPECT_EQ(LengthAt1(after), kText.size());
  EXPECT_EQ(after[5], 0);
}

// The host gave up before the renderer got to the block: nothing is
// written, and there is no wait.
TEST(HandOffTest, AbandonedRequestIsLeftAlone) {
  ControlBlock block;
  ASSERT_TRUE(block.ok());
  block.state().store(kAbandoned, std::memory_order_release);
  OwnedHandle child = StartChild(block.name(), L"text");
  ASSERT_TRUE(child.valid());
  EXPECT_EQ(WaitChild(child.get(), 5000), kChildTrue);
  const std::vector<uint8_t> after = block.Snapshot();
  EXPECT_EQ(after[0], kAbandoned);
  for (size_t i = 1; i < kBlockSize; ++i)
    EXPECT_EQ(after[i], Filler(i)) << "offset " << i;
}

// The host kit reads a ResultBlock only when its owner is the kit's user:
// the renderer names that owner, so its text arrives. Wine has one user and
// gives a mapping made with default security no owner at all, which is as
// far as a refusal can be tried here.
TEST(HandOffTest, KitReadsOnlyMappingsOwnedByItsUser) {
  std::string error;
  auto request = pelk_hostkit::EvaluationRequest::Create(&error);
  ASSERT_TRUE(request) << error;
  OwnedHandle child = StartChild(request->control_block_name(), L"text");
  ASSERT_TRUE(child.valid());
  ASSERT_EQ(request->Wait(std::chrono::seconds(20)),
            pelk_hostkit::EvaluationRequest::Status::kReady);
  EXPECT_EQ(request->text(), kText) << request->error();
  EXPECT_TRUE(request->Acknowledge());
  EXPECT_EQ(WaitChild(child.get(), 5000), kChildTrue);

  const std::string name = "Local\\pelk-ownerless-" +
                           std::to_string(GetCurrentProcessId());
  OwnedHandle plain(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                       PAGE_READWRITE, 0, 4096, name.c_str()));
  ASSERT_TRUE(plain.valid());
  auto block = pelk_hostkit::ControlBlock::Create(&error);
  ASSERT_TRUE(block) << error;
  block->data()[1] = 4;
  std::memcpy(block->data() + 5, name.c_str(), name.size() + 1);
  block->WriteState(pelk_hostkit::kStateReady);
  const pelk_hostkit::ResultRead read = block->ReadResult();
  if (read.ok()) {
    std::printf("this system gives default mappings an owner: "
                "only another user's would be refused\n");
    return;
  }
  EXPECT_EQ(read.error, "mapping '" + name + "' has no owner");
  EXPECT_EQ(read.text, "");
}

// The one long test: nobody acknowledges, and the hand-off takes its result
// back after 15 seconds.
TEST(HandOffTimeoutTest, UnacknowledgedResultIsWithdrawnAfterFifteenSeconds) {
  ControlBlock block;
  ASSERT_TRUE(block.ok());
  OwnedHandle child = StartChild(block.name(), L"text");
  ASSERT_TRUE(child.valid());
  const std::string name = ExpectTextHandedOff(&block, child.get(), kText);
  ASSERT_FALSE(name.empty());
  const auto ready_seen = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitChild(child.get(), 30000), kChildTrue);
  const auto waited = std::chrono::steady_clock::now() - ready_seen;
  EXPECT_GE(waited, std::chrono::milliseconds(14500));
  EXPECT_EQ(block.state().load(), kWithdrawn);
  EXPECT_EQ(block.Snapshot()[5], 0) << "the name still points at the block";
  EXPECT_FALSE(MappingExists(name));
}

}  // namespace
