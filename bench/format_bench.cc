// Speed of the formats on the script bridge and the evaluation path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bridge/argument_record.h"
#include "bridge/base64.h"
#include "evaluate/result_text.h"

namespace pelk {

namespace {

void BM_Base64Encode(benchmark::State& state) {
  const std::vector<uint8_t> input(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    std::string text = Base64Encode(input.data(), input.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(1 << 10)->Arg(1 << 20);

// A record of many small values, as a chatty page would send.
void BM_RecordOfSmallValues(benchmark::State& state) {
  for (auto _ : state) {
    ArgumentRecord record = StartArgumentRecord();
    for (int64_t i = 0; i < state.range(0); ++i) {
      AppendIntValue(record, static_cast<int32_t>(i));
      AppendDoubleValue(record, 0.5 * static_cast<double>(i));
      AppendBoolValue(record, (i & 1) != 0);
    }
    FinishArgumentRecord(record, static_cast<uint32_t>(3 * state.range(0)));
    benchmark::DoNotOptimize(record.data());
  }
}
BENCHMARK(BM_RecordOfSmallValues)->Arg(16)->Arg(4096);

// One large string payload.
void BM_RecordOfOneString(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    ArgumentRecord record = StartArgumentRecord();
    AppendStringValue(record, text.data(), text.size());
    FinishArgumentRecord(record, 1);
    benchmark::DoNotOptimize(record.data());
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
