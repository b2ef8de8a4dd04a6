#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "cefsim/channel/channel_protocol.h"
#include "cefsim/host/sub_process.h"

namespace cefsim {

namespace {

// Where a child's start failed, told to the parent through the exec pipe.
enum Stage : int {
  kStageExec,
  kStageUnshare,
  kStageUserMap,
  kStagePrivate,
  kStageShm,
};
constexpr const char* kStageNames[] = {
    "exec", "unshare", "uid/gid map", "making mounts private",
    "mounting an empty /dev/shm"};
struct LaunchFailure {
  int stage;
  int error;
};

// What Chromium's browser side sets up for a sandboxed renderer before the
// renderer's own code runs, as far as it concerns us: no view of the host's
// file system, so no named shared memory of the host's. Built before fork;
// the child only makes system calls.
struct SandboxPlan {
  bool on = false;
  bool as_root = false;
  std::string uid_map;
  std::string gid_map;
};

SandboxPlan PlanSandbox(const std::vector<std::string>& arguments) {
  SandboxPlan plan;
  bool renderer = false;
  bool no_sandbox = false;
  for (const std::string& arg : arguments) {
    renderer = renderer || arg == "--type=renderer";
    no_sandbox = no_sandbox || arg == "--no-sandbox";
  }
  plan.on = renderer && !no_sandbox;
  plan.as_root = ::geteuid() == 0;
  // Outside root, a user namespace of one's own, in which the child keeps
  // its ids (so that it can still make objects of its own).
  plan.uid_map = std::to_string(::geteuid()) + " " +
                 std::to_string(::geteuid()) + " 1\n";
  plan.gid_map = std::to_string(::getegid()) + " " +
                 std::to_string(::getegid()) + " 1\n";
  return plan;
}

bool WriteFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool ok = ::write(fd, text.data(), text.size()) ==
                  static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In the child between fork and exec: a private mount namespace whose
// /dev/shm is a fresh, empty tmpfs.
bool EnterSandbox(const SandboxPlan& plan, LaunchFailure* failure) {
  const int flags = plan.as_root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
  if (::unshare(flags) != 0) {
    *failure = {kStageUnshare, errno};
    return false;
  }
  if (!plan.as_root &&
      (!WriteFile("/proc/self/setgroups", "deny") ||
       !WriteFile("/proc/self/uid_map", plan.uid_map) ||
       !WriteFile("/proc/self/gid_map", plan.gid_map))) {
    *failure = {kStageUserMap, errno};
    return false;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *failure = {kStagePrivate, errno};
    return false;
  }
  if (::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV,
              "mode=1777") != 0) {
    *failure = {kStageShm, errno};
    return false;
  }
  return true;
}

}  // namespace

struct SubProcess::Impl {
  pid_t pid = -1;
  std::unique_ptr<Channel> channel;
  bool reaped = false;
  int exit_code = 0;

  // Reaps the child if it has ended; true once it has.
  bool Reap(bool block) {
    if (reaped)
      return true;
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid)
      return false;
    reaped = true;
    if (WIFEXITED(status))
      exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      exit_code = 128 + WTERMSIG(status);
    return true;
  }
};

SubProcess::SubProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SubProcess::~SubProcess() {
  Kill();
  impl_->Reap(true);
}

std::unique_ptr<SubProcess> SubProcess::Launch(
    const std::string& executable,
    const std::vector<std::string>& arguments,
    std::string* error) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    if (error)
      *error = std::string("socketpair: ") + std::strerror(errno);
    return nullptr;
  }
  // Reports a failed exec back to the parent; closes on a good one.
  int exec_pipe[2];
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    if (error)
      *error = std::string("pipe: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  // Everything the child needs is built before fork: no allocation after.
  std::vector<std::string> args;
  args.push_back(executable);
  args.insert(args.end(), arguments.begin(), arguments.end());
  args.push_back(std::string("--") + kChannelSwitch + "=" +
                 std::to_string(fds[1]));
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const SandboxPlan sandbox = PlanSandbox(arguments);

  const pid_t pid = ::fork();
  if (pid < 0) {
    if (error)
      *error = std::string("fork: ") + std::strerror(errno);
    for (int fd : {fds[0], fds[1], exec_pipe[0], exec_pipe[1]})
      ::close(fd);
    return nullptr;
  }
  if (pid == 0) {
    // Only the child's end of the channel is inherited.
    ::fcntl(fds[1], F_SETFD, 0);
    LaunchFailure failure{};
    if (!sandbox.on || EnterSandbox(sandbox, &failure)) {
      ::execv(executable.c_str(), argv.data());
      failure = {kStageExec, errno};
    }
    (void)!::write(exec_pipe[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(exec_pipe[1]);
  LaunchFailure failure{};
  ssize_t n;
  do {
    n = ::read(exec_pipe[0], &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  ::close(exec_pipe[0]);

  auto impl = std::make_unique<Impl>();
  impl->pid = pid;
  impl->channel = std::make_unique<Channel>(fds[0], fds[0]);
  if (n > 0) {
    if (error) {
      *error = "cannot start " + executable + ": " +
               (failure.stage == kStageExec
                    ? std::string()
                    : std::string("the renderer's sandbox: ") +
                          kStageNames[failure.stage] + ": ") +
               std::strerror(failure.error);
    }
    impl->Reap(true);
    return nullptr;
  }
  return std::unique_ptr<SubProcess>(new SubProcess(std::move(impl)));
}

const char* SubProcess::SandboxRefusal() { return nullptr; }

long SubProcess::pid() const { return impl_->pid; }

bool SubProcess::Send(const HostToChildMessage& message) {
  return impl_->channel && impl_->channel->Send(Encode(message));
}

bool SubProcess::SendRawBytes(const void* data, size_t size) {
  return impl_->channel && impl_->channel->SendUnframed(data, size);
}

void SubProcess::CloseChannel() { impl_->channel.reset(); }

std::optional<ChildToHostMessage> SubProcess::Receive(
    std::chrono::milliseconds timeout,
    bool* closed) {
  if (closed)
    *closed = false;
  if (!impl_->channel) {
    if (closed)
      *closed = true;
    return std::nullopt;
  }
  pollfd pfd{static_cast<int>(impl_->channel->read_handle()), POLLIN, 0};
  int r;
  do {
    r = ::poll(&pfd, 1, static_cast<int>(timeout.count()));
  } while (r < 0 && errno == EINTR);
  if (r <= 0)
    return std::nullopt;
  std::vector<uint8_t> body;
  std::optional<ChildToHostMessage> message;
  ReceivedHandles handles;
  if (impl_->channel->Receive(&body, &handles))
    message = DecodeChildToHost(body, &handles);
  if (!message && closed)
    *closed = true;
  return message;
}

std::optional<int> SubProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (impl_->Reap(false))
      return impl_->exit_code;
    if (std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void SubProcess::Kill() {
  if (!impl_->reaped && impl_->pid > 0)
    ::kill(impl_->pid, SIGKILL);
}

}  // namespace cefsim
