// Speed of the formats on the script bridge and the evaluation path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "evaluate/result_text.h"
#include "tests/product/fake_cef.h"
#include "tests/product/whole_buffers.h"

namespace pelk {

namespace {

void BM_Base64Encode(benchmark::State& state) {
  const std::vector<uint8_t> input(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    std::string text = Base64Text(input.data(), input.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(1 << 10)->Arg(1 << 20);

// A record of many small values, as a chatty page would send (the test
// double's script values).
void BM_RecordOfSmallValues(benchmark::State& state) {
  CefV8ValueList arguments;
  for (int64_t i = 0; i < state.range(0); ++i) {
    arguments.push_back(FakeV8Value::Number(static_cast<double>(i)));
    arguments.push_back(FakeV8Value::Number(0.5 + static_cast<double>(i)));
    arguments.push_back(FakeV8Value::Bool((i & 1) != 0));
  }
  for (auto _ : state) {
    std::optional<std::vector<uint8_t>> record = RecordBytes(arguments);
    benchmark::DoNotOptimize(record->data());
  }
}
BENCHMARK(BM_RecordOfSmallValues)->Arg(16)->Arg(4096);

// One large string payload.
void BM_RecordOfOneString(benchmark::State& state) {
  const CefV8ValueList arguments = {
      FakeV8Value::String(std::u16string(static_cast<size_t>(state.range(0)), u'x'))};
  for (auto _ : state) {
    std::optional<std::vector<uint8_t>> record = RecordBytes(arguments);
    benchmark::DoNotOptimize(record->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          state.range(0));
}
BENCHMARK(BM_RecordOfOneString)->Arg(1 << 10)->Arg(1 << 20);

void BM_FormatInt(benchmark::State& state) {
  int32_t value = -123456;
  for (auto _ : state) {
    std::string text = FormatInt(value++);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_FormatInt);

void BM_FormatDouble(benchmark::State& state) {
  const double value = state.range(0) == 0 ? 0.1 + 0.2 : 1e300;
  for (auto _ : state) {
    std::string text = FormatDouble(value);
    benchmark::DoNotOptimize(text.data());
  }
}
// 0: a short text; 1: a text longer than 64 bytes.
BENCHMARK(BM_FormatDouble)->Arg(0)->Arg(1);

}  // namespace

}  // namespace pelk
