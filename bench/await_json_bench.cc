// The awaited evaluation's JSON writer on 100 MiB results, against a copy of
// the same number of bytes into fresh memory measured in the same run: a
// 50 Mi-unit string of two-byte characters, and an array of 1 Mi small
// objects (the test doubles' script values, so that the writer's own cost
// shows, not an engine's).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_timer.h"
#include "evaluate/await_outcome.h"
#include "tests/product/fake_script_values.h"

namespace {

void Report(const char* what, size_t bytes, const bench::Pair& pair) {
  std::printf("%-34s %9.1f MiB  writer %8.2f ms  copy %8.2f ms  ratio %5.2f\n",
              what, static_cast<double>(bytes) / (1 << 20), pair.ours * 1e3,
              pair.reference * 1e3, pair.ours / pair.reference);
}

// malloc, touch and copy |bytes|: what any writer of that text pays at least.
void CopyOf(const char* from, size_t bytes) {
  char* to = static_cast<char*>(std::malloc(bytes));
  std::memcpy(to, from, bytes);
  bench::Keep(to);
  std::free(to);
}

void Measure(const char* what, CefRefPtr<CefV8Value> value,
             const bench::Options& options) {
  const std::unique_ptr<pelk::JsonText> once = pelk::FulfilledOutcome(value);
  if (!once->ok() || std::strncmp(once->data(), "{\"value\":", 9) != 0) {
    std::fprintf(stderr, "await_json_bench: %s was not written\n", what);
    std::exit(1);
  }
  const std::string source(once->data(), once->size());
  const bench::Pair pair = bench::TimePair(
      options,
      [&] {
        const std::unique_ptr<pelk::JsonText> text =
            pelk::FulfilledOutcome(value);
        bench::Keep(text->data());
      },
      [&] { CopyOf(source.data(), source.size()); });
  Report(what, source.size(), pair);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options = bench::ParseOptions(argc, argv);
  options.repetitions = std::min(options.repetitions, 5);
  const bool smoke = options.min_seconds == 0;
  const size_t scale = smoke ? 64 : 1;

  const size_t units = (size_t{50} << 20) / scale;
  Measure("string, 50 Mi units of U+00E9",
          FakeV8Value::String(std::u16string(units, u'\u00e9')), options);
  Measure("string, 100 Mi ASCII units",
          FakeV8Value::String(std::u16string(2 * units, u'x')), options);

  // {"id":N,"name":"...","ok":true,"ratio":0.5}: about 100 bytes each.
  CefRefPtr<FakeContainer> array = FakeContainer::Array();
  const std::u16string name(54, u'n');
  const size_t count = (size_t{1} << 20) / scale;
  for (size_t i = 0; i < count; ++i) {
    CefRefPtr<FakeContainer> item = FakeContainer::Object();
    item->Set("id", FakeV8Value::Number(static_cast<double>(i)))
        ->Set("name", FakeV8Value::String(name))
        ->Set("ok", FakeV8Value::Bool(true))
        ->Set("ratio", FakeV8Value::Number(0.5 + static_cast<double>(i)));
    array->Push(item);
  }
  Measure("array of 1 Mi small objects", array, options);
  return 0;
}
