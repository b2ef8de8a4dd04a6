// Starting and watching helper processes in tests, with generous bounds so
// that nothing can hang.
#ifndef PELK_TESTS_PRODUCT_CHILD_PROCESS_H_
#define PELK_TESTS_PRODUCT_CHILD_PROCESS_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Exit status of |pid| (a child or an orphan adopted by this subreaper), or
// nothing when it has not ended within |limit|. Killed by a signal: 128+sig.
inline std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the process still runs, which lets the loop enforce the limit.
    // Success reaps the process, so its status can be had only once.
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (got < 0 || std::chrono::steady_clock::now() > end)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A child whose standard output this process reads.
class ChildProcess {
 public:
  ChildProcess(std::vector<std::string> argv,
               std::vector<std::string> extra_env = {}) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the new program; the dup2 copy on descriptor 1
    // lacks the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (std::string& a : argv)
      args.push_back(a.data());
    args.push_back(nullptr);
    // The extras come before the inherited entries, so a lookup that takes the first match finds
    // them.
    std::vector<std::string> env_strings = std::move(extra_env);
    for (char** e = environ; *e; ++e)
      env_strings.push_back(*e);
    std::vector<char*> env;
    for (std::string& e : env_strings)
      env.push_back(e.data());
    env.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(),
                    env.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read would never report the end of output after the
    // child exits.
    close(out[1]);
    out_ = out[0];
  }
  ~ChildProcess() {
    // Skips a failed spawn, where pid_ is -1, and a child already reaped by Wait, whose pid may
    // belong to another process by now.
    if (pid_ > 0 && !exit_code_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
      close(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line of output, or nothing at its end or after |limit|.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Looks in the buffer before the clock, so a line already read is returned even with no time
      // left.
      const size_t newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return std::nullopt;
      pollfd entry = {out_, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, where the deadline decides.
      if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
        continue;
      char chunk[1 << 16];
      const ssize_t got = read(out_, chunk, sizeof(chunk));
      // At the end of output, text without a final newline stays in buffer_ and is not returned.
      if (got <= 0)
        return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(got));
    }
  }

  std::optional<int> Wait(std::chrono::milliseconds limit) {
    // The status is kept because a second waitpid on a reaped child fails. A timeout stores
    // nothing, so Wait may be called again.
    if (!exit_code_)
      exit_code_ = WaitForExit(pid_, limit);
    return exit_code_;
  }

  void Kill() { kill(pid_, SIGKILL); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::optional<int> exit_code_;
};

#endif  // PELK_TESTS_PRODUCT_CHILD_PROCESS_H_
