// Peak extra memory of one executeInPelkSync call in a real renderer:
// hostsim starts pelk_subprocess with a page that makes a string of N MiB
// (flat, one byte a character, as a page's text usually is), waits once,
// says "ready", waits again, passes the string to executeInPelkSync and
// says "done". At
// "ready" this tool resets the renderer's peak resident size
// (/proc/PID/clear_refs) and notes its resident size; at "done" it reads
// the peak. The difference is everything that call added at its worst:
// the product's buffers, the script engine's copies of the prompt's text
// and the stand-in's own (its argument values, the prompt message on its
// channel).
//   sync_call_memory HOSTSIM PELK_SUBPROCESS [MIB...]   (default 16 40:
// a call of 48 MiB is already more than Chromium carries)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A field of /proc/PID/status in KiB, or -1.
long StatusKib(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length &&
        line[length] == ':')
      return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

bool ResetPeak(pid_t pid) {
  std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

bool StartsWith(const std::string& line, const char* prefix) {
  return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// A message event that carries the one string |word|.
bool IsMessage(const std::string& line, const char* word) {
  return StartsWith(line, "{\"event\":\"message\"") &&
         line.find(std::string("{\"string\":\"") + word + "\"}") !=
             std::string::npos;
}

struct Figure {
  long base_kib = -1;
  long peak_kib = -1;
};

Figure Measure(const std::string& hostsim, const std::string& subprocess,
               long mib) {
  const std::string dir = "/tmp/sync_call_memory-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  const std::string scenario = dir + "/scenario.json";
  std::ofstream(scenario)
      << "{\"frames\": [{\"name\": \"main\", \"url\": \"https://app.test/\", "
         "\"script_file\": \"page.js\"}], \"steps\": [{\"wait\": {\"ms\": "
         "200}}]}";
  std::ofstream(dir + "/page.js")
      << "var s = 'x'.repeat(" << (mib << 20) << ");\n"
      << "/y/.test(s);\n"  // flattens it, as any use would
      << "function spin(ms) { var t = Date.now(); while (Date.now() - t < ms) {} }\n"
      // The wait's own code and heap (V8 grows its young generation under
      // the loop's allocations) are made once before the base is taken,
      // so that the figure is the call's alone.
      << "spin(1500);\n"
      << "executeInPelk('ready');\n"
      << "spin(1500);\n"
      << "executeInPelkSync(s);\n"
      << "executeInPelk('done');\n";

  int out[2];
  Figure figure;
  if (pipe(out) != 0)
    return figure;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {hostsim,     "--subprocess", subprocess,
                                   "--timeout", "120",          scenario};
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t hostsim_pid = -1;
  if (posix_spawn(&hostsim_pid, argv[0], &actions, nullptr, argv.data(),
                  environ) != 0) {
    std::fprintf(stderr, "sync_call_memory: cannot start %s\n",
                 hostsim.c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  FILE* transcript = fdopen(out[0], "r");
  char* line = nullptr;
  size_t capacity = 0;
  pid_t renderer = -1;
  while (getline(&line, &capacity, transcript) > 0) {
    const std::string text(line, std::min<size_t>(std::strlen(line), 4096));
    if (StartsWith(text, "{\"event\":\"started\"")) {
      const size_t at = text.find("\"pid\":");
      if (at != std::string::npos)
        renderer = static_cast<pid_t>(std::atol(text.c_str() + at + 6));
    } else if (renderer > 0 && IsMessage(text, "ready")) {
      ResetPeak(renderer);
      figure.base_kib = StatusKib(renderer, "VmRSS");
    } else if (renderer > 0 && IsMessage(text, "done")) {
      figure.peak_kib = StatusKib(renderer, "VmHWM");
    }
  }
  std::free(line);
  std::fclose(transcript);
  waitpid(hostsim_pid, nullptr, 0);
  std::remove(scenario.c_str());
  std::remove((dir + "/page.js").c_str());
  rmdir(dir.c_str());
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "sync_call_memory: usage: HOSTSIM PELK_SUBPROCESS [MIB...]\n");
    return 2;
  }
  std::vector<long> sizes;
  for (int i = 3; i < argc; ++i)
    sizes.push_back(std::max(1L, std::atol(argv[i])));
  if (sizes.empty())
    sizes = {16, 40};
  std::printf(
      "Peak extra memory of one executeInPelkSync call against the "
      "string's UTF-8 size (goal <= 8)\n");
  int status = 0;
  for (long mib : sizes) {
    const Figure f = Measure(argv[1], argv[2], mib);
    if (f.base_kib < 0 || f.peak_kib < 0) {
      std::fprintf(stderr, "sync_call_memory: the %ld MiB run gave no figure\n",
                   mib);
      status = 1;
      continue;
    }
    const double extra_mib = (f.peak_kib - f.base_kib) / 1024.0;
    std::printf("  %3ld MiB string: +%.1f MiB at the peak, ratio %.3f\n", mib,
                extra_mib, extra_mib / static_cast<double>(mib));
  }
  return status;
}
