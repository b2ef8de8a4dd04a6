// Plays the renderer's side of a result hand-off in a process of its own.
//   hand_off_child NAME text UTF8       one hand-off of the text; exit 0 when
//                                       HandOffResult returned true, else 1
//   hand_off_child NAME large BYTES     one hand-off of BYTES letters
//   hand_off_child NAME watched UTF8    as "text", with the product's parent
//                                       watch running
//   hand_off_child NAME stray_fault UTF8
//                                       as "text", with a SIGBUS handler of
//                                       its own (exit 42) and a thread that
//                                       faults on a mapping of its own while
//                                       the hand-off waits
//   hand_off_child NAME two NAME2       "first" to NAME, then "second" to
//                                       NAME2; exit 0 when both returned true
//   hand_off_child NAME repeat COUNT    COUNT hand-offs of "xyz"; exit 0 when
//                                       all returned true and no descriptor,
//                                       mapping or shm object was left
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "app/parent_watch.h"
#include "evaluate/hand_off_result.h"
#include "include/internal/cef_string.h"

using pelk::HandOffResult;
using pelk::HandOffFailure;
using pelk_wire::ControlBlock;
using pelk::kParentWatchFailedExitCode;
using pelk::OpenParentProcess;
using pelk::ParentWatch;

namespace {

size_t CountEntries(const char* folder) {
  size_t count = 0;
  if (DIR* dir = opendir(folder)) {
    while (readdir(dir))
      ++count;
    closedir(dir);
  }
  return count;
}

size_t CountLines(const char* path) {
  std::ifstream in(path);
  std::string line;
  size_t count = 0;
  while (std::getline(in, line))
    ++count;
  return count;
}

// The ResultBlock name that the last hand-off left in the ControlBlock.
std::string LastResultName(const char* control_block) {
  const int fd = shm_open(("/" + std::string(control_block)).c_str(),
                          O_RDONLY, 0);
  if (fd < 0)
    return std::string();
  char name[ControlBlock::kResultNameSize + 1] = {};
  const ssize_t got = pread(fd, name, ControlBlock::kResultNameSize,
                            ControlBlock::kResultNameOffset);
  close(fd);
  if (got != static_cast<ssize_t>(ControlBlock::kResultNameSize))
    return std::string();
  return name;
}

void OnStrayFault(int) {
  _exit(42);
}

// A fault that is none of the hand-off's business: on a mapping of this
// thread's own, shrunk under it.
void FaultLater() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string object = "/pelk-stray-" + std::to_string(getpid());
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  shm_unlink(object.c_str());
  if (fd < 0 || ftruncate(fd, 4096) != 0)
    _exit(3);
  volatile char* bytes = static_cast<char*>(
      mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (ftruncate(fd, 0) != 0)
    _exit(3);
  bytes[0] = 1;
  _exit(4);  // not reached: the write faults
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "hand_off_child: NAME MODE ARG\n");
    return 2;
  }
  const char* name = argv[1];
  const std::string mode = argv[2];
  if (mode == "text")
    return HandOffResult(name, CefString(std::string(argv[3]))) ? 0 : 1;
  if (mode == "large") {
    std::string text(std::strtoull(argv[3], nullptr, 10), 'a');
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char>('a' + i % 26);
    return HandOffResult(name, CefString(text)) ? 0 : 1;
  }
  if (mode == "watched") {
    static ParentWatch parent_watch(OpenParentProcess());
    if (!parent_watch.Start())
      return kParentWatchFailedExitCode;
    return HandOffResult(name, CefString(std::string(argv[3]))) ? 0 : 1;
  }
  if (mode == "stray_fault") {
    struct sigaction action = {};
    action.sa_handler = OnStrayFault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
    std::thread(FaultLater).detach();
    return HandOffResult(name, CefString(std::string(argv[3]))) ? 0 : 1;
  }
  if (mode == "two") {
    const bool first = HandOffResult(name, CefString("first"));
    return first && HandOffResult(argv[3], CefString("second")) ? 0 : 1;
  }
  if (mode == "repeat") {
    const int count = std::atoi(argv[3]);
    // Warm up once so that lazily made runtime state is not counted.
    if (!HandOffResult(name, CefString("xyz")))
      return 1;
    const size_t fds = CountEntries("/proc/self/fd");
    const size_t maps = CountLines("/proc/self/maps");
    for (int i = 1; i < count; ++i) {
      if (!HandOffResult(name, CefString("xyz")))
        return 1;
    }
    const std::string result_name = LastResultName(name);
    if (CountEntries("/proc/self/fd") != fds ||
        CountLines("/proc/self/maps") != maps || result_name.empty() ||
        access(("/dev/shm/" + result_name).c_str(), F_OK) == 0) {
      return 4;
    }
    return 0;
  }
  return 2;
}
