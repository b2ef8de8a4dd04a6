// Plays the renderer's side of a result hand-off in a process of its own.
//   hand_off_child NAME text UTF8       one hand-off of the text; exit 0 when
//                                       HandOffResult returned true, else 1
//   hand_off_child NAME large BYTES     one hand-off of BYTES letters
//   hand_off_child NAME taken UTF8      as "text", after making an object of
//                                       1 byte under its ResultBlock name
//   hand_off_child NAME exposed UTF8    as "text", after making an object big
//                                       enough under its ResultBlock name that
//                                       other users may read
//   hand_off_child NAME repeat COUNT    COUNT hand-offs of "xyz"; exit 0 when
//                                       all returned true and no descriptor,
//                                       mapping or shm object was left
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "evaluate/hand_off_result.h"
#include "include/internal/cef_string.h"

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
  if (mode == "taken") {
    const std::string object =
        "/" + ResultBlock::Name(static_cast<uint32_t>(getpid()));
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ftruncate(fd, 1) != 0)
      return 3;
    close(fd);
    return HandOffResult(name, CefString(std::string(argv[3]))) ? 0 : 1;
  }
  if (mode == "exposed") {
    const std::string object =
        "/" + ResultBlock::Name(static_cast<uint32_t>(getpid()));
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    // shm_open applies the umask; the mode must really let others read.
    if (fd < 0 || fchmod(fd, 0644) != 0 || ftruncate(fd, 4096) != 0)
      return 3;
    close(fd);
    const bool handed_off = HandOffResult(name, CefString(std::string(argv[3])));
    shm_unlink(object.c_str());
    return handed_off ? 0 : 1;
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
    if (CountEntries("/proc/self/fd") != fds ||
        CountLines("/proc/self/maps") != maps ||
        access(("/dev/shm/" + ResultBlock::Name(
                                   static_cast<uint32_t>(getpid())))
                   .c_str(),
               F_OK) == 0) {
      return 4;
    }
    return 0;
  }
  return 2;
}
