// The fault guard stays installed for the life of the process: faults of the
// guarded thread in the guarded memory end the body, every time; everything
// else reaches the handler that was there before ours, or one installed
// after ours (as a crash reporter may), or the default action. Each case
// runs in a process of its own, since most of them end it by signal, started
// afresh from this test's executable: a forked one would inherit a guard
// that an earlier test of the same run installed.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/fault_guard.h"

namespace {

using pelk::KeepFaultGuardInFront;
using pelk::MemoryRange;
using pelk::RunWithFaultGuard;

// A page whose object was shrunk under its mapping: its next touch faults.
volatile uint8_t* ShrunkPage() {
  const int fd = memfd_create("pelk-fault-guard-test", 0);
  if (fd < 0 || ftruncate(fd, 4096) != 0) _exit(90);
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED || ftruncate(fd, 0) != 0) _exit(91);
  close(fd);
  return static_cast<volatile uint8_t*>(page);
}

void Touch(void* page) { *static_cast<volatile uint8_t*>(page) = 1; }
void DoNothing(void*) {}

// Runs a body on |page| with the guard over |page|.
bool GuardedTouch(volatile uint8_t* page) {
  const MemoryRange range{const_cast<uint8_t*>(page), 4096};
  return RunWithFaultGuard(Touch, const_cast<uint8_t*>(page), &range, 1);
}

int exit_code = 0;
void ExitWith(int) { _exit(exit_code); }
void InstallExitHandler(int code) {
  exit_code = code;
  struct sigaction action = {};
  action.sa_handler = ExitWith;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

// Installs a handler with SA_SIGINFO that hands every fault on to the one it
// replaced, as chaining crash handlers do.
struct sigaction replaced_by_chain;
void HandBack(int signal, siginfo_t* info, void* context) {
  if (replaced_by_chain.sa_flags & SA_SIGINFO)
    replaced_by_chain.sa_sigaction(signal, info, context);
}
void InstallChainingHandler() {
  struct sigaction action = {};
  action.sa_sigaction = HandBack;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &replaced_by_chain);
}

// Each scenario returns the process's exit code unless a signal ends it.
int GuardedFaultsEndTheBodyEachTime() {
  volatile uint8_t* page = ShrunkPage();
  for (int i = 0; i < 3; ++i)
    if (GuardedTouch(page)) return 10 + i;
  return 0;
}

int FaultOutsideTheRangesReachesTheEarlierHandler() {
  InstallExitHandler(42);
  volatile uint8_t* guarded = ShrunkPage();
  if (GuardedTouch(guarded)) return 10;
  volatile uint8_t* stray = ShrunkPage();
  const MemoryRange range{const_cast<uint8_t*>(guarded), 4096};
  RunWithFaultGuard(Touch, const_cast<uint8_t*>(stray), &range, 1);
  return 11;
}

int HandlerInstalledLaterStaysBehindTheGuard() {
  if (!RunWithFaultGuard(DoNothing, nullptr, nullptr, 0)) return 10;
  InstallExitHandler(43);  // takes the front, as a crash reporter would
  KeepFaultGuardInFront();
  volatile uint8_t* page = ShrunkPage();
  if (GuardedTouch(page)) return 11;
  Touch(const_cast<uint8_t*>(ShrunkPage()));  // not guarded: the later one's
  return 12;
}

int LaterHandlerThatHandsBackEndsInTheDefaultAction() {
  if (!RunWithFaultGuard(DoNothing, nullptr, nullptr, 0)) return 10;
  InstallChainingHandler();
  KeepFaultGuardInFront();
  volatile uint8_t* page = ShrunkPage();
  if (GuardedTouch(page)) return 11;
  // Ours hands it to the chaining one, which hands it back to ours.
  Touch(const_cast<uint8_t*>(ShrunkPage()));
  return 12;
}

int WithNoEarlierHandlerAStrayFaultTakesTheDefaultAction() {
  volatile uint8_t* page = ShrunkPage();
  if (GuardedTouch(page)) return 10;
  Touch(const_cast<uint8_t*>(ShrunkPage()));
  return 11;
}

std::atomic<int> step{0};
volatile uint8_t* shared_page = nullptr;
void* TouchSharedPage(void*) {
  while (step.load() != 1) {
  }
  Touch(const_cast<uint8_t*>(shared_page));
  return nullptr;
}
void WaitForever(void*) {
  step.store(1);
  for (;;) {
  }
}

int GuardedMemoryFaultedByAnotherThreadIsNotOurs() {
  InstallExitHandler(44);
  shared_page = ShrunkPage();
  pthread_t thread;
  if (pthread_create(&thread, nullptr, TouchSharedPage, nullptr) != 0)
    return 10;
  const MemoryRange range{const_cast<uint8_t*>(shared_page), 4096};
  RunWithFaultGuard(WaitForever, nullptr, &range, 1);
  return 11;
}

void RaiseBusError(void*) { raise(SIGBUS); }

int SentSignalIsNotAFault() {
  InstallExitHandler(45);
  volatile uint8_t* page = ShrunkPage();
  const MemoryRange range{const_cast<uint8_t*>(page), 4096};
  RunWithFaultGuard(RaiseBusError, nullptr, &range, 1);
  return 10;
}

struct Case {
  const char* name;
  int (*scenario)();
  int exit_code;  // -1: ended by SIGBUS
};

const Case kCases[] = {
    {"guarded faults end the body each time", GuardedFaultsEndTheBodyEachTime,
     0},
    {"a fault outside the ranges reaches the earlier handler",
     FaultOutsideTheRangesReachesTheEarlierHandler, 42},
    {"a handler installed later stays behind the guard",
     HandlerInstalledLaterStaysBehindTheGuard, 43},
    {"a later handler that hands back ends in the default action",
     LaterHandlerThatHandsBackEndsInTheDefaultAction, -1},
    {"with no earlier handler a stray fault takes the default action",
     WithNoEarlierHandlerAStrayFaultTakesTheDefaultAction, -1},
    {"guarded memory faulted by another thread is not ours",
     GuardedMemoryFaultedByAnotherThreadIsNotOurs, 44},
    {"a sent SIGBUS is not a fault", SentSignalIsNotAFault, 45},
};

// Set in a case's own process: which case it runs.
constexpr char kCaseVariable[] = "PELK_FAULT_GUARD_CASE";

TEST(FaultGuardTest, FaultsReachTheRightHandler) {
  if (const char* index = std::getenv(kCaseVariable)) {
    signal(SIGBUS, SIG_DFL);  // none of the test runner's (a sanitizer's)
    alarm(10);  // a fault handed around without end would hang here
    _exit(kCases[std::atoi(index)].scenario());
  }
  for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv(kCaseVariable, std::to_string(i).c_str(), 1);
      char filter[] = "--gtest_filter=FaultGuardTest.FaultsReachTheRightHandler";
      char name[] = "fault_guard_case";
      char* arguments[] = {name, filter, nullptr};
      execv("/proc/self/exe", arguments);
      _exit(92);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.exit_code < 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), SIGBUS);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    }
  }
}

}  // namespace
