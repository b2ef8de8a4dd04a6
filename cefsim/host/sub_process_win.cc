/*
 * Starts a child process joined to the host by two anonymous pipes and exchanges length-prefixed
 * messages with it. Launch creates the pipes, puts the child's handle values on its command line
 * and then closes the host's copies of those ends. Receive polls the read pipe into a shared byte
 * buffer and cuts whole frames from it, while sends go straight through the channel. Once the
 * connection is marked closed, only frames already buffered can still be received.
 */
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "cefsim/channel/channel_protocol.h"
#include "cefsim/host/sub_process.h"
#include "cefsim/host/windows_command_line.h"

namespace cefsim {

namespace {

// Reads the thread's last error, so it has to run before any other Windows call that might
// overwrite it.
std::string LastError(const char* what) {
  return std::string(what) + " failed (error " +
         std::to_string(GetLastError()) + ")";
}

// Clamps before casting because INFINITE is itself a DWORD value that means waiting forever:
// 5,000,000,000 ms becomes 4,294,967,294, and a negative timeout becomes 0, a plain poll.
DWORD Milliseconds(std::chrono::milliseconds timeout) {
  if (timeout.count() <= 0)
    return 0;
  return static_cast<DWORD>(
      std::min<long long>(timeout.count(), INFINITE - 1));
}

// One anonymous pipe whose |child| end is inherited and whose |host| end is
// not, so that later children never hold this one's channel open.
bool MakePipe(bool child_reads, HANDLE* child, HANDLE* host) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0))
    return false;
  *child = child_reads ? read : write;
  *host = child_reads ? write : read;
  // Both ends start out inheritable, so the host's end has to lose the flag before a child is
  // started.
  SetHandleInformation(*host, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

struct SubProcess::Impl {
  HANDLE process = nullptr;
  DWORD pid = 0;
  std::unique_ptr<Channel> channel;  // host ends: read from, write to child
  std::vector<uint8_t> pending;      // bytes read but not yet a whole frame
  // Set by end of pipe, a bad frame length, an undecodable body or CloseChannel; nothing sets it
  // back to false.
  bool closed = false;

  // Takes one whole frame off |pending|; false when there is none yet.
  // Sets |closed| for a frame that cannot be valid.
  bool TakeFrame(std::vector<uint8_t>* body) {
    if (pending.size() < 4)
      return false;
    // The length is little-endian and excludes its own 4 bytes: 05 00 00 00 announces 5 body
    // bytes, so 9 bytes leave the buffer. Each byte is widened first, since a promoted int shifted
    // by 24 could reach the sign bit.
    const uint32_t size = static_cast<uint32_t>(pending[0]) |
                          static_cast<uint32_t>(pending[1]) << 8 |
                          static_cast<uint32_t>(pending[2]) << 16 |
                          static_cast<uint32_t>(pending[3]) << 24;
    if (size == 0 || size > kMaxFrameBytes) {
      closed = true;
      return false;
    }
    if (pending.size() - 4 < size)
      return false;
    body->assign(pending.begin() + 4, pending.begin() + 4 + size);
    pending.erase(pending.begin(), pending.begin() + 4 + size);
    return true;
  }

  // Moves whatever the pipe holds into |pending| without blocking. False
  // once the child's end is closed.
  bool Drain() {
    const HANDLE pipe = reinterpret_cast<HANDLE>(channel->read_handle());
    DWORD available = 0;
    // The peek fails only after the child's end is closed and the pipe is empty, so bytes written
    // just before the child exits are still delivered. Reading no more than the peek reported is
    // what keeps ReadFile from blocking.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
      return false;
    if (available == 0)
      return true;
    const size_t old = pending.size();
    pending.resize(old + available);
    DWORD n = 0;
    if (!ReadFile(pipe, pending.data() + old, available, &n, nullptr)) {
      pending.resize(old);
      return false;
    }
    pending.resize(old + n);
    return true;
  }
};

const char* SubProcess::SandboxRefusal() {
  return "CEF's Windows sandbox needs the browser's own executable for its "
         "sub-processes: a separate sub-process executable always runs "
         "without it";
}

// Returns null with |error| filled in on failure. On success the returned object owns the process
// handle, and the thread handle is closed because nothing here uses it.
std::unique_ptr<SubProcess> SubProcess::Launch(
    const std::string& executable,
    const std::vector<std::string>& arguments,
    std::string* error) {
  HANDLE child_read = nullptr, host_write = nullptr;
  HANDLE child_write = nullptr, host_read = nullptr;
  if (!MakePipe(true, &child_read, &host_write)) {
    *error = LastError("CreatePipe");
    return nullptr;
  }
  if (!MakePipe(false, &child_write, &host_read)) {
    *error = LastError("CreatePipe");
    CloseHandle(child_read);
    CloseHandle(host_write);
    return nullptr;
  }
  auto close_child_ends = [&] {
    CloseHandle(child_read);
    CloseHandle(child_write);
  };
  auto impl = std::make_unique<Impl>();
  // From here on the host ends are left to the channel; no later path in this function closes them
  // itself.
  impl->channel = std::make_unique<Channel>(
      reinterpret_cast<Channel::Handle>(host_read),
      reinterpret_cast<Channel::Handle>(host_write));

  const std::wstring program = Widen(executable);
  std::wstring line;
  AppendQuoted(program, &line);
  for (const std::string& arg : arguments)
    AppendQuoted(Widen(arg), &line);
  // An inherited handle has the same numeric value in the child, so plain decimal numbers are
  // enough. The child's read end comes first: handles 0x1A4 and 0x1B0 are passed as 420,432.
  AppendQuoted(Widen("--" + std::string(kChannelSwitch) + "=" +
                     std::to_string(reinterpret_cast<uintptr_t>(child_read)) +
                     "," +
                     std::to_string(reinterpret_cast<uintptr_t>(child_write))),
               &line);

  // Only the two channel ends go to the child, even when other inheritable
  // handles exist in this process.
  SIZE_T list_size = 0;
  // This first call is expected to fail; it only reports how many bytes the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_storage(list_size);
  auto* list =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  // The attribute list keeps a pointer to this array, so it must outlive the CreateProcessW call.
  HANDLE inherited[2] = {child_read, child_write};
  // If the list cannot be built, the launch goes on without it. The structure size, the list
  // pointer and the creation flag below must all follow this one result.
  const bool have_list =
      InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                inherited, sizeof inherited, nullptr,
                                nullptr);

  STARTUPINFOEXW startup;
  std::memset(&startup, 0, sizeof startup);
  startup.StartupInfo.cb = have_list ? sizeof startup : sizeof(STARTUPINFOW);
  startup.lpAttributeList = have_list ? list : nullptr;
  PROCESS_INFORMATION info;
  std::memset(&info, 0, sizeof info);
  // Handle inheritance must be TRUE even with a handle list. The command line is passed as a
  // mutable buffer because CreateProcessW may write to it.
  const BOOL started = CreateProcessW(
      program.c_str(), line.data(), nullptr, nullptr, TRUE,
      have_list ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
      &startup.StartupInfo, &info);
  // The message is built before the cleanup calls, which could replace the last error.
  if (!started)
    *error = "cannot start " + executable + ": " + LastError("CreateProcessW");
  if (have_list)
    DeleteProcThreadAttributeList(list);
  // The host must drop its copy of the child's write end, or the read pipe would never report
  // closure after the child exits. This has to wait until CreateProcessW has let the child inherit
  // both ends.
  close_child_ends();
  if (!started)
    return nullptr;
  CloseHandle(info.hThread);
  impl->process = info.hProcess;
  impl->pid = info.dwProcessId;
  return std::unique_ptr<SubProcess>(new SubProcess(std::move(impl)));
}

SubProcess::SubProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Does not leave the child running on purpose: a live process is terminated with exit code 1 and
// given up to 10 seconds to end before its handle is closed.
SubProcess::~SubProcess() {
  if (WaitForSingleObject(impl_->process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(impl_->process, 1);
    WaitForSingleObject(impl_->process, 10000);
  }
  CloseHandle(impl_->process);
}

long SubProcess::pid() const { return static_cast<long>(impl_->pid); }

bool SubProcess::Send(const HostToChildMessage& message) {
  return impl_->channel && impl_->channel->Send(Encode(message));
}

bool SubProcess::SendRawBytes(const void* data, size_t size) {
  return impl_->channel && impl_->channel->SendUnframed(data, size);
}

// Leaves the process running. Later sends return false, and Receive hands out any whole frames
// still buffered before it reports closure.
void SubProcess::CloseChannel() {
  impl_->channel.reset();
  impl_->closed = true;
}

// An empty result with |*closed| false means the timeout passed; with |*closed| true it means the
// connection has ended or a message could not be decoded.
std::optional<ChildToHostMessage> SubProcess::Receive(
    std::chrono::milliseconds timeout, bool* closed) {
  if (closed)
    *closed = false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<uint8_t> body;
  // Anonymous pipes have no overlapped reads; poll what is available.
  for (;;) {
    if (impl_->TakeFrame(&body))
      break;
    if (impl_->closed || !impl_->channel || !impl_->Drain()) {
      impl_->closed = true;
      if (closed)
        *closed = true;
      return std::nullopt;
    }
    if (impl_->TakeFrame(&body))
      break;
    // Checked after draining, so even a zero timeout looks at the pipe once.
    if (std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    Sleep(1);
  }
  std::optional<ChildToHostMessage> message = DecodeChildToHost(body);
  if (!message) {
    impl_->closed = true;
    if (closed)
      *closed = true;
  }
  return message;
}

// Empty on timeout and also on a failed wait or query. Large codes turn negative in the cast:
// 0xC0000005 is returned as -1073741819.
std::optional<int> SubProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (WaitForSingleObject(impl_->process, Milliseconds(timeout)) !=
      WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(impl_->process, &code))
    return std::nullopt;
  return static_cast<int>(code);
}

// Termination may still be in progress when this returns; WaitForExit tells when it is done.
void SubProcess::Kill() { TerminateProcess(impl_->process, 1); }

}  // namespace cefsim
