// A small evaluation round trip as a host sees it: "EvaluateJavaScript" of
// `1+1` to pelk_subprocess on the stand-in, through the host kit, from the
// request's creation to the text held and acknowledged. The floor, measured
// in the same run: one message to a test renderer (cefsim_testapp), its
// `Eval`, one message back. The two alternate; each is run on the cores as
// given, then on the same cores beside twice as many spinning processes as
// there are cores, then with host and renderers pinned to one core: a wait
// that does not give the core away costs a scheduler slice there. The kit's
// Evaluator, which waits on a thread of its own and hands the outcome to the
// host's, takes a third column: its requests are the same.
//   small_round_trip_bench PELK_SUBPROCESS CEFSIM_TESTAPP [ROUNDS [SPINNERS]]
// SPINNERS: how many spinning processes (default: twice the cores).
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "cefsim/host/sub_process.h"
#include "pelk_hostkit/evaluation_request.h"
#include "pelk_hostkit/evaluator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(10);

std::unique_ptr<cefsim::SubProcess> Start(const char* program) {
  std::string error;
  auto renderer = cefsim::SubProcess::Launch(
      program, {"--type=renderer", "--no-sandbox"}, &error);
  if (!renderer) {
    std::fprintf(stderr, "small_round_trip_bench: %s\n", error.c_str());
    return nullptr;
  }
  renderer->Send(cefsim::CreateBrowserMsg{1});
  renderer->Send(cefsim::LoadDocumentMsg{1, u"main", u"", u"https://app.test/",
                                         u"", false});
  if (!renderer->Send(cefsim::PingMsg{1})) return nullptr;
  for (;;) {
    auto m = renderer->Receive(std::chrono::milliseconds(10000));
    if (!m) return nullptr;
    if (std::get_if<cefsim::PongMsg>(&*m)) return renderer;
  }
}

// Reads what the renderer sent without waiting, so that its pipe never fills.
void Drain(cefsim::SubProcess& renderer) {
  while (renderer.Receive(std::chrono::milliseconds(0))) {
  }
}

// A fresh request for `1+1`, its "EvaluateJavaScript" sent; null on failure.
std::unique_ptr<pelk_hostkit::EvaluationRequest> SendRequest(
    cefsim::SubProcess& renderer) {
  std::string error;
  auto request = pelk_hostkit::EvaluationRequest::Create(&error);
  if (!request) return nullptr;
  std::u16string block(request->control_block_name().begin(),
                       request->control_block_name().end());
  renderer.Send(cefsim::ProcessMessageMsg{
      1, u"main", u"EvaluateJavaScript", {block, std::u16string(u"1+1")}});
  return request;
}

// One evaluation through the kit; microseconds, or a negative on failure.
double Ours(cefsim::SubProcess& renderer) {
  const auto start = Clock::now();
  auto request = SendRequest(renderer);
  if (!request) return -1;
  if (request->Wait(kWait) != pelk_hostkit::EvaluationRequest::Status::kReady)
    return -1;
  if (request->text() != "2") return -1;
  request->Acknowledge();
  request.reset();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The same request through an Evaluator, its outcome handed from the
// evaluator's thread to this one.
double ThroughEvaluator(cefsim::SubProcess& renderer,
                        pelk_hostkit::Evaluator& evaluator) {
  const auto start = Clock::now();
  auto request = SendRequest(renderer);
  if (!request) return -1;
  std::promise<bool> done;
  evaluator.Add(std::move(request), kWait,
                [&done](const pelk_hostkit::EvaluationOutcome& outcome) {
                  done.set_value(outcome.ready && outcome.text == "2");
                });
  if (!done.get_future().get()) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One message to the test renderer, its Eval, its answer back.
double Floor(cefsim::SubProcess& renderer) {
  const auto start = Clock::now();
  renderer.Send(cefsim::ProcessMessageMsg{
      1, u"main", u"Eval", {std::u16string(u"1+1"), std::u16string(u"")}});
  for (;;) {
    auto m = renderer.Receive(std::chrono::milliseconds(10000));
    if (!m) return -1;
    if (auto* f = std::get_if<cefsim::FrameMessageMsg>(&*m))
      if (f->name == u"evalResult") break;
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

double Sum(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

void PrintRow(const char* what, const std::vector<double>& times, int rounds) {
  std::printf("  %-15s p50 %8.1f  p90 %8.1f  p99 %8.1f  %8.0f/s\n", what,
              Percentile(times, 0.5), Percentile(times, 0.9),
              Percentile(times, 0.99), 1e6 * rounds / Sum(times));
}

bool Run(const char* pelk, const char* testapp, int rounds, const char* how) {
  auto product = Start(pelk);
  auto test = Start(testapp);
  if (!product || !test) {
    std::fprintf(stderr, "small_round_trip_bench: a renderer did not start\n");
    return false;
  }
  // Callbacks run on the evaluator's own thread.
  pelk_hostkit::Evaluator evaluator(nullptr);
  for (int i = 0; i < 50; ++i) {  // warm both
    Ours(*product);
    Drain(*product);
    ThroughEvaluator(*product, evaluator);
    Drain(*product);
    Floor(*test);
  }
  std::vector<double> ours, evaluated, floor;
  for (int i = 0; i < rounds; ++i) {
    const double o = Ours(*product);
    Drain(*product);
    const double e = ThroughEvaluator(*product, evaluator);
    Drain(*product);
    const double f = Floor(*test);
    if (o < 0 || e < 0 || f < 0) {
      std::fprintf(stderr, "small_round_trip_bench: a round failed\n");
      return false;
    }
    ours.push_back(o);
    evaluated.push_back(e);
    floor.push_back(f);
  }
  evaluator.Stop();
  product->Send(cefsim::ExitMsg{0});
  test->Send(cefsim::ExitMsg{0});
  product->WaitForExit(std::chrono::seconds(10));
  test->WaitForExit(std::chrono::seconds(10));

  std::printf("%s, %d rounds (us):\n", how, rounds);
  PrintRow("kit round trip", ours, rounds);
  PrintRow("evaluator", evaluated, rounds);
  PrintRow("floor", floor, rounds);
  std::printf("  ratio p50       %.2f (goal <= 3), evaluator %.2f\n",
              Percentile(ours, 0.5) / Percentile(floor, 0.5),
              Percentile(evaluated, 0.5) / Percentile(floor, 0.5));
  return true;
}

// Processes that spin without end on the cores this one may use, started
// before and ended after a run, so that host and renderer compete with them
// for every core as on a machine loaded beyond its size.
class Burners {
 public:
  explicit Burners(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Burners() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  Burners(const Burners&) = delete;
  Burners& operator=(const Burners&) = delete;

 private:
  std::vector<pid_t> pids_;
};

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "small_round_trip_bench: usage: PELK_SUBPROCESS CEFSIM_TESTAPP "
                 "[ROUNDS [SPINNERS]]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  sched_getaffinity(0, sizeof(cpus), &cpus);
  std::printf("load average %.1f, %d cores allowed\n", LoadAverage(),
              CPU_COUNT(&cpus));
  if (!Run(argv[1], argv[2], rounds, "as started")) return 1;

  {
    // Twice as many spinning processes as cores, beside host and renderers.
    const int burners =
        argc > 4 ? std::max(0, std::atoi(argv[4])) : 2 * CPU_COUNT(&cpus);
    Burners load(burners);
    char how[96];
    std::snprintf(how, sizeof how, "as started, with %d spinning processes",
                  burners);
    if (!Run(argv[1], argv[2], rounds, how)) return 1;
    std::printf("  goals under load: p99 <= 1000 us, >= 2000 requests/s\n");
  }

  // Host and renderers on one core: the renderers inherit the mask.
  int first = 0;
  while (!CPU_ISSET(first, &cpus)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  sched_setaffinity(0, sizeof(one), &one);
  if (!Run(argv[1], argv[2], rounds, "host and renderer on one core")) return 1;
  std::printf("  goals on one core: p99 <= 1000 us, >= 2000 requests/s\n");
  return 0;
}
