// How soon the host notices the renderer's StateReady with the host kit's
// own wait (EvaluationRequest::Wait), while another thread of the host keeps
// answering the renderer's prompts, against two references measured in the
// same run: one byte between two spinning processes, and a pipe's one-way
// time. A child process plays the renderer's side of the hand-off: it stamps
// a monotonic time into shared memory just before it stores StateReady
// (release), so each figure is that stamp to the moment the host's wait
// returns.
//   state_ready_bench [--iterations N]
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pelk_hostkit/evaluation_request.h"
#include "pelk_hostkit/wire_format.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             Clock::now().time_since_epoch())
      .count();
}

// Shared between the host and the child for the whole run.
struct Shared {
  std::atomic<int64_t> stamp_ns;  // written just before the signal
  std::atomic<uint8_t> byte;      // the spinning-byte reference's signal
};

struct Pipes {
  int to_child[2];
  int from_child[2];     // the pipe reference's signal
  int prompt[2];         // child -> host: a prompt
  int prompt_answer[2];  // host -> child: its answer
};

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Between the request and the signal the renderer evaluates the script;
// a busy wait of 20 to 200 microseconds stands in for that.
void BusyFor(std::chrono::nanoseconds d) {
  const Clock::time_point end = Clock::now() + d;
  while (Clock::now() < end) {
  }
}

enum Mode : char { kKit = 'k', kByte = 'b', kPipe = 'p', kLate = 'l', kEnd = 'e' };

// The renderer's side. Commands: a mode letter, then for kKit and kLate the
// ControlBlock's name (length byte, bytes).
void Child(Shared* shared, const Pipes& pipes) {
  std::mt19937 random(7);
  uint64_t round = 0;
  for (;;) {
    char mode;
    if (!ReadAll(pipes.to_child[0], &mode, 1) || mode == kEnd) return;
    const auto delay = std::chrono::microseconds(20 + random() % 180);
    if (mode == kKit || mode == kLate) {
      uint8_t length;
      char name[256];
      if (!ReadAll(pipes.to_child[0], &length, 1) ||
          !ReadAll(pipes.to_child[0], name, length))
        return;
      const std::string object = "/" + std::string(name, length);
      const int fd = shm_open(object.c_str(), O_RDWR, 0);
      if (fd < 0) _exit(3);
      auto* block = static_cast<uint8_t*>(mmap(nullptr, 64, PROT_READ | PROT_WRITE,
                                               MAP_SHARED, fd, 0));
      if (block == MAP_FAILED) _exit(3);
      std::atomic_ref<uint8_t> state(block[0]);
      state.store(pelk_wire::StateWriting, std::memory_order_release);
      // Every fourth request the script asks the host first, as a page
      // inside executeInPelkSync does.
      if (++round % 4 == 0) {
        char ask = '?', answer;
        if (!WriteAll(pipes.prompt[1], &ask, 1) ||
            !ReadAll(pipes.prompt_answer[0], &answer, 1))
          _exit(3);
      }
      if (mode == kLate)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      else
        BusyFor(delay);
      shared->stamp_ns.store(NowNs(), std::memory_order_relaxed);
      state.store(pelk_wire::StateReady, std::memory_order_release);
      // As the product's renderer does: a host past its spin sleeps on the
      // byte's futex word until woken.
      syscall(SYS_futex, block, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
      while (state.load(std::memory_order_acquire) == pelk_wire::StateReady) {
      }
      munmap(block, 64);
      close(fd);
    } else if (mode == kByte) {
      BusyFor(delay);
      shared->stamp_ns.store(NowNs(), std::memory_order_relaxed);
      shared->byte.store(1, std::memory_order_release);
      while (shared->byte.load(std::memory_order_acquire) == 1) {
      }
    } else if (mode == kPipe) {
      BusyFor(delay);
      shared->stamp_ns.store(NowNs(), std::memory_order_relaxed);
      const char signal = 1;
      if (!WriteAll(pipes.from_child[1], &signal, 1)) return;
    }
  }
}

double Percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<size_t>(p * (samples.size() - 1))];
}

bool Command(const Pipes& pipes, char mode) {
  return WriteAll(pipes.to_child[1], &mode, 1);
}

// One kit request: the name goes to the child, the host waits with the
// kit's own wait, then acknowledges. Microseconds from the stamp.
double KitRound(Shared* shared, const Pipes& pipes, char mode) {
  std::string error;
  auto request = pelk_hostkit::EvaluationRequest::Create(&error);
  if (!request) {
    std::fprintf(stderr, "state_ready_bench: %s\n", error.c_str());
    std::exit(1);
  }
  const std::string& name = request->control_block_name();
  const uint8_t length = static_cast<uint8_t>(name.size());
  if (!Command(pipes, mode) || !WriteAll(pipes.to_child[1], &length, 1) ||
      !WriteAll(pipes.to_child[1], name.data(), name.size()))
    std::exit(1);
  const auto status = request->Wait(std::chrono::seconds(5));
  const int64_t seen = NowNs();
  if (status != pelk_hostkit::EvaluationRequest::Status::kReady) {
    std::fprintf(stderr, "state_ready_bench: the child did not answer\n");
    std::exit(1);
  }
  const int64_t stamp = shared->stamp_ns.load(std::memory_order_relaxed);
  request->Acknowledge();
  return static_cast<double>(seen - stamp) / 1000.0;
}

double ByteRound(Shared* shared, const Pipes& pipes) {
  if (!Command(pipes, kByte)) std::exit(1);
  while (shared->byte.load(std::memory_order_acquire) != 1) {
  }
  const int64_t seen = NowNs();
  const int64_t stamp = shared->stamp_ns.load(std::memory_order_relaxed);
  shared->byte.store(0, std::memory_order_release);
  return static_cast<double>(seen - stamp) / 1000.0;
}

double PipeRound(Shared* shared, const Pipes& pipes) {
  if (!Command(pipes, kPipe)) std::exit(1);
  char signal;
  if (!ReadAll(pipes.from_child[0], &signal, 1)) std::exit(1);
  const int64_t seen = NowNs();
  return static_cast<double>(seen - shared->stamp_ns.load()) / 1000.0;
}

// Spinning peers lose their core to other work on a busy machine, which
// shows in every figure here; the load says how busy it was.
std::string LoadAverage() {
  char text[64] = {};
  FILE* file = std::fopen("/proc/loadavg", "r");
  if (!file) return "unknown";
  const size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  std::string load(text, n);
  const size_t end = load.find(' ');
  return end == std::string::npos ? load : load.substr(0, end);
}

double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 +
         static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      iterations = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: state_ready_bench [--iterations N]\n");
      return 2;
    }
  }
  if (iterations < 1) iterations = 1;

  auto* shared = static_cast<Shared*>(mmap(nullptr, sizeof(Shared),
                                           PROT_READ | PROT_WRITE,
                                           MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (shared == MAP_FAILED) return 1;
  new (shared) Shared{};
  Pipes pipes;
  if (pipe(pipes.to_child) || pipe(pipes.from_child) || pipe(pipes.prompt) ||
      pipe(pipes.prompt_answer))
    return 1;
  const pid_t child = fork();
  if (child == 0) {
    Child(shared, pipes);
    _exit(0);
  }

  // The host's prompt thread: answers whatever the renderer asks while the
  // kit's wait runs on the main thread.
  std::atomic<int> prompts{0};
  std::thread prompt_thread([&] {
    char ask;
    while (ReadAll(pipes.prompt[0], &ask, 1)) {
      const char answer = '!';
      if (!WriteAll(pipes.prompt_answer[1], &answer, 1)) return;
      ++prompts;
    }
  });

  // Interleaved rounds, so that the machine's noise falls on all three.
  std::vector<double> kit, byte, pipe_one_way;
  for (int i = 0; i < iterations; ++i) {
    kit.push_back(KitRound(shared, pipes, kKit));
    byte.push_back(ByteRound(shared, pipes));
    pipe_one_way.push_back(PipeRound(shared, pipes));
  }
  std::vector<double> late;
  for (int i = 0; i < std::min(iterations, 10); ++i)
    late.push_back(KitRound(shared, pipes, kLate));

  // What an idle wait costs: a request nobody answers, for two seconds.
  double idle_cpu_ms = 0;
  {
    std::string error;
    auto idle = pelk_hostkit::EvaluationRequest::Create(&error);
    if (!idle) return 1;
    const double before = ThreadCpuMs();
    idle->Wait(std::chrono::seconds(2));
    idle_cpu_ms = ThreadCpuMs() - before;
  }

  // The prompt thread sees the end of its pipe once both writers are gone;
  // only then is its end closed.
  Command(pipes, kEnd);
  close(pipes.prompt[1]);
  waitpid(child, nullptr, 0);
  prompt_thread.join();
  close(pipes.prompt[0]);

  const double kit50 = Percentile(kit, 0.5);
  const double byte50 = Percentile(byte, 0.5);
  const double pipe50 = Percentile(pipe_one_way, 0.5);
  std::printf("host notices StateReady, %d requests (%d prompts served meanwhile), "
              "load average %s on %u processors\n",
              iterations, prompts.load(), LoadAverage().c_str(),
              std::thread::hardware_concurrency());
  std::printf("  host kit wait:               p50 %8.3f us  p90 %8.3f us\n",
              kit50, Percentile(kit, 0.9));
  std::printf("  spinning byte (reference):   p50 %8.3f us  p90 %8.3f us\n",
              byte50, Percentile(byte, 0.9));
  std::printf("  pipe one-way (reference):    p50 %8.3f us  p90 %8.3f us\n",
              pipe50, Percentile(pipe_one_way, 0.9));
  std::printf("  after 100 ms (sleeping):     p50 %8.3f us\n",
              Percentile(late, 0.5));
  std::printf("  ratio kit / spinning byte:   %.2f\n", kit50 / byte50);
  std::printf("  ratio pipe / kit:            %.2f (goal >= 5)\n", pipe50 / kit50);
  std::printf("  kit p50 <= 2 us:             %s\n", kit50 <= 2.0 ? "yes" : "no");
  std::printf("  idle wait of 2 s:            %.1f ms of processor time (%.2f%% of a core)\n",
              idle_cpu_ms, idle_cpu_ms / 20.0);
  return 0;
}
