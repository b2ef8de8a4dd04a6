/*
 * Finds the parent by asking ntdll for this process's basic information, which holds the parent's
 * id, then opens a handle that WaitForProcessEnd can block on. Each failing step returns a handle
 * that is not open, and waiting on that returns at once.
 */
#include "platform/parent_process.h"

#include <windows.h>

namespace pelk {

namespace {

// The layout of PROCESS_BASIC_INFORMATION for the build's pointer size:
// 24 bytes in a 32-bit process, 48 in a 64-bit one. Passing a buffer of the
// other size makes the query fail with a length mismatch.
struct ProcessBasicInformation {
  LONG exit_status;
  void* peb_base_address;
  ULONG_PTR affinity_mask;
  LONG base_priority;
  ULONG_PTR unique_process_id;
  ULONG_PTR inherited_from_unique_process_id;
};

// In a 64-bit build each LONG is padded to 8 bytes by the pointer-sized field after it, which
// makes six equal slots.
static_assert(sizeof(ProcessBasicInformation) == 6 * sizeof(void*),
              "24 bytes on 32-bit, 48 on 64-bit");

constexpr ULONG kProcessBasicInformation = 0;

typedef LONG(NTAPI* NtQueryInformationProcessFunction)(HANDLE process,
                                                       ULONG information_class,
                                                       void* information,
                                                       ULONG length,
                                                       ULONG* return_length);

}  // namespace

ParentHandle OpenParentProcess() {
  ParentHandle parent;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll)
    return parent;
  auto query = reinterpret_cast<NtQueryInformationProcessFunction>(
      reinterpret_cast<void*>(
          GetProcAddress(ntdll, "NtQueryInformationProcess")));
  if (!query)
    return parent;
  ProcessBasicInformation information = {};
  ULONG return_length = 0;
  // The query returns an NTSTATUS, where zero is success.
  if (query(GetCurrentProcess(), kProcessBasicInformation, &information,
            sizeof(information), &return_length) != 0) {
    return parent;
  }
  // Stored before the open, so the id is reported even when OpenProcess fails.
  parent.process_id =
      static_cast<intptr_t>(information.inherited_from_unique_process_id);
  // SYNCHRONIZE is the right that waiting needs; FALSE keeps child processes from inheriting the
  // handle.
  HANDLE process =
      OpenProcess(SYNCHRONIZE, FALSE,
                  static_cast<DWORD>(
                      information.inherited_from_unique_process_id));
  if (!process)
    return parent;
  parent.open = true;
  parent.value = reinterpret_cast<intptr_t>(process);
  return parent;
}

void WaitForProcessEnd(ParentHandle parent) {
  if (!parent.open)
    return;
  WaitForSingleObject(reinterpret_cast<HANDLE>(parent.value), INFINITE);
}

void EndProcessNow() {
  ExitProcess(0);
}

}  // namespace pelk
