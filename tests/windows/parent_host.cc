// A stand-in for the host's browser process in the parent-watch tests: it
// starts the program named on its command line, passing the remaining
// arguments and its inherited handles on, and then
//   stay:  lives until it is killed;
//   leave: ends at once, before the child has run (the child is created
//          suspended; the exit code is its process id, or 0xE000000N
//          when it could not be started).
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "tests/windows/win_test_util.h"

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3)
    return static_cast<int>(0xE0000001u);
  const std::wstring mode = argv[1];
  const bool leave = mode == L"leave";
  if (!leave && mode != L"stay")
    return static_cast<int>(0xE0000002u);

  std::wstring line;
  for (int i = 2; i < argc; ++i)
    wintest::AppendQuoted(argv[i], &line);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(argv[2], line.data(), nullptr, nullptr, TRUE,
                      leave ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup,
                      &info))
    return static_cast<int>(0xE0000003u);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  if (leave)
    return static_cast<int>(info.dwProcessId);
  Sleep(INFINITE);
  return 0;
}
