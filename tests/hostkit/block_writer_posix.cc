// Plays the renderer's side of one hand-off on a ControlBlock that a test
// created, written straight against POSIX shared memory so that it shares
// no code with the host kit:
//   hostkit_block_writer CONTROL_NAME MODE TEXT
// MODE: text (a good hand-off), empty (no result), long (a result length
// beyond the ResultBlock), nonul (a result name without its NUL).
// Exits with the value the host acknowledged with, or 200 when the host
// left the byte at StateReady for 10 seconds, 100 on a setup failure.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) return 100;
  const std::string control = std::string("/") + argv[1];
  const std::string mode = argv[2];
  const std::string text = argv[3];

  const int fd = shm_open(control.c_str(), O_RDWR, 0);
  if (fd < 0) return 100;
  auto* block = static_cast<uint8_t*>(
      mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (block == MAP_FAILED) return 100;
  std::atomic_ref<uint8_t> state(block[0]);
  state.store(1, std::memory_order_release);

  std::string result_name;
  int result_fd = -1;
  void* result = MAP_FAILED;
  if (mode != "empty") {
    result_name = "Local\\w" + std::to_string(getpid());
    result_fd = shm_open(("/" + result_name).c_str(), O_CREAT | O_EXCL | O_RDWR,
                         0600);
    if (result_fd < 0 || ftruncate(result_fd, text.size()) != 0) return 100;
    result = mmap(nullptr, text.size(), PROT_READ | PROT_WRITE, MAP_SHARED,
                  result_fd, 0);
    if (result == MAP_FAILED) return 100;
    std::memcpy(result, text.data(), text.size());
    uint32_t length = static_cast<uint32_t>(text.size());
    if (mode == "long") length += 65536;
    for (int i = 0; i < 4; ++i) block[1 + i] = (length >> (8 * i)) & 0xFF;
    if (mode == "nonul")
      std::memset(block + 5, 'x', 59);
    else
      std::memcpy(block + 5, result_name.c_str(), result_name.size() + 1);
  }
  state.store(2, std::memory_order_release);

  int code = 200;
  const auto start = std::chrono::steady_clock::now();
  if (mode != "empty") {
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      const uint8_t now = state.load(std::memory_order_acquire);
      if (now != 2) {
        code = now;
        break;
      }
    }
    munmap(result, text.size());
    close(result_fd);
    shm_unlink(("/" + result_name).c_str());
  } else {
    code = 0;
  }
  munmap(block, 64);
  close(fd);
  return code;
}
