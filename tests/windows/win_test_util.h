// Helpers shared by the Windows test programs: where the built programs lie,
// command lines that CommandLineToArgvW reads back unchanged, and owned
// process handles.
#ifndef PELK_TESTS_WINDOWS_WIN_TEST_UTIL_H_
#define PELK_TESTS_WINDOWS_WIN_TEST_UTIL_H_

#include <windows.h>

#include <string>
#include <vector>

#include "cefsim/host/windows_command_line.h"

namespace wintest {

// The folder of the running program, with a trailing backslash; the product
// and the helper programs are built beside the tests.
std::wstring ProgramFolder();
// The same as UTF-8, for cefsim::SubProcess.
std::string ProgramFolderUtf8();

using cefsim::AppendQuoted;
using cefsim::Widen;

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }

  HANDLE get() const { return handle_; }
  bool valid() const {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  HANDLE Release() {
    HANDLE h = handle_;
    handle_ = nullptr;
    return h;
  }
  void Reset(HANDLE handle = nullptr) {
    if (valid())
      CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Starts |program| with |arguments|; the process handle, or an invalid one.
// |pid| (when given) receives its id.
OwnedHandle StartProcess(const std::wstring& program,
                         const std::vector<std::wstring>& arguments,
                         DWORD* pid = nullptr);

// Waits up to |milliseconds| for |process| to end and returns its full exit
// code, or -1000 with |ended| false when it did not end in time.
DWORD WaitForExitCode(HANDLE process, DWORD milliseconds, bool* ended);

// The id of a process whose parent is |parent|, waiting up to |milliseconds|
// for one to appear; 0 when none does.
DWORD FindChildProcess(DWORD parent, DWORD milliseconds);

// The number of threads that the process |pid| runs.
int CountThreads(DWORD pid);

// Resumes every thread of the process |pid| (started suspended).
bool ResumeProcess(DWORD pid);

}  // namespace wintest

#endif  // PELK_TESTS_WINDOWS_WIN_TEST_UTIL_H_
