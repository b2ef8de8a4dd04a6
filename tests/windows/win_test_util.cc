/*
 * Finds the test program's own folder, starts programs from full paths and watches other processes
 * from outside. StartProcess yields a handle for WaitForExitCode and an id that the snapshot
 * functions can take. Those functions read system-wide Toolhelp lists and filter them by id, so
 * their answers hold only for the moment of the snapshot. OwnedHandle closes process, thread and
 * snapshot handles on each return path.
 */
#include "tests/windows/win_test_util.h"

#include <tlhelp32.h>

namespace wintest {

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(),
                                       static_cast<DWORD>(path.size()));
    // A truncated path makes the call return the full buffer size, so only a smaller result is
    // complete; otherwise the buffer doubles and the call is repeated.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Without any separator find_last_of gives npos, and npos + 1 wraps to 0, so the result is
  // empty.
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::string ProgramFolderUtf8() {
  const std::wstring wide = ProgramFolder();
  // The first call only measures. As the length is passed explicitly, no terminator is counted or
  // written.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                    static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      utf8.data(), n, nullptr, nullptr);
  return utf8;
}

OwnedHandle StartProcess(const std::wstring& program,
                         const std::vector<std::wstring>& arguments,
                         DWORD* pid) {
  std::wstring line;
  AppendQuoted(program, &line);
  for (const std::wstring& arg : arguments)
    AppendQuoted(arg, &line);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into its command line, so it gets the string's own mutable buffer. No
  // handles are inherited.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &info))
    return OwnedHandle();
  CloseHandle(info.hThread);
  if (pid)
    *pid = info.dwProcessId;
  return OwnedHandle(info.hProcess);
}

DWORD WaitForExitCode(HANDLE process, DWORD milliseconds, bool* ended) {
  // On a timeout the && below skips GetExitCodeProcess and this value stays. A process can also
  // exit with -1000, so callers tell the two apart by ended.
  DWORD code = static_cast<DWORD>(-1000);
  *ended = WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(process, &code);
  return code;
}

DWORD FindChildProcess(DWORD parent, DWORD milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  do {
    // A snapshot never changes, so each round takes a new one. The loop tests its deadline last
    // and thus looks at least once, even for 0 milliseconds.
    OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (snapshot.valid() && Process32FirstW(snapshot.get(), &entry)) {
      do {
        if (entry.th32ParentProcessID == parent &&
            entry.th32ProcessID != parent)
          return entry.th32ProcessID;
      } while (Process32NextW(snapshot.get(), &entry));
    }
    Sleep(5);
  } while (GetTickCount64() < deadline);
  return 0;
}

int CountThreads(DWORD pid) {
  OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int count = 0;
  if (!snapshot.valid() || !Thread32First(snapshot.get(), &entry))
    return 0;
  do {
    if (entry.th32OwnerProcessID == pid)
      ++count;
  } while (Thread32Next(snapshot.get(), &entry));
  return count;
}

bool ResumeProcess(DWORD pid) {
  OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  bool resumed = false;
  if (!snapshot.valid() || !Thread32First(snapshot.get(), &entry))
    return false;
  do {
    // In a do-while loop, continue still evaluates the condition, so Thread32Next moves on.
    if (entry.th32OwnerProcessID != pid)
      continue;
    OwnedHandle thread(
        OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
    // ResumeThread lowers a suspend count by one and also succeeds on a running thread; one
    // success is enough for true.
    if (thread.valid() && ResumeThread(thread.get()) != static_cast<DWORD>(-1))
      resumed = true;
  } while (Thread32Next(snapshot.get(), &entry));
  return resumed;
}

}  // namespace wintest
