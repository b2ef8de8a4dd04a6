// The awaited evaluation's outcome envelopes, the registry that matches
// results to requests, and the async call's decoding and reply sizes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pelk_hostkit/async_call.h"
#include "pelk_hostkit/await_outcome.h"
#include "pelk_hostkit/awaited_evaluations.h"
#include "pelk_hostkit/json.h"
#include "pelk_hostkit/message_size.h"
#include "pelk_hostkit/wire_format.h"

namespace {

using pelk_hostkit::AwaitedEvaluations;
using pelk_hostkit::AwaitedResult;
using pelk_hostkit::AwaitException;
using pelk_hostkit::AwaitOutcome;
using pelk_hostkit::ParseAwaitOutcome;
using pelk_hostkit::Value;

// Members are accepted in either order, and the type string does not constrain the value: "number"
// arrives once with 42 and once with null. A date stays the string it was sent as.
TEST(AwaitOutcomeTest, ValueForms) {
  const struct {
    const char* json;
    Value value;
    const char* type;
  } kCases[] = {
      {R"({"value":null,"type":"undefined"})", Value(), "undefined"},
      {R"({"value":42,"type":"number"})", Value(42), "number"},
      {R"({"type":"number","value":null})", Value(), "number"},
      {R"({"value":"2024-01-02T03:04:05.678Z","type":"date"})",
       Value("2024-01-02T03:04:05.678Z"), "date"},
      {R"({"value":{"a":[1,{"b":null}]},"type":"object"})",
       Value(Value::Object{
           {"a", Value(Value::Array{1, Value(Value::Object{{"b", Value()}})})}}),
       "object"},
      // A type this kit does not know yet is passed on.
      {R"({"value":null,"type":"bigint"})", Value(), "bigint"},
  };
  for (const auto& c : kCases) {
    const auto parse = ParseAwaitOutcome(c.json);
    // Stops the test at the first bad case, as the checks after it read an outcome that is
    // meaningful only when the parse succeeded.
    ASSERT_TRUE(parse.ok) << c.json << ": " << parse.error;
    EXPECT_TRUE(parse.outcome.is_value());
    EXPECT_EQ(parse.outcome.value, c.value) << c.json;
    EXPECT_EQ(parse.outcome.type, c.type);
  }
}

// One parse variable is reused for four envelopes, each assignment replacing the previous outcome,
// so the checks on one envelope have to stand before the next call.
TEST(AwaitOutcomeTest, ExceptionAndErrorForms) {
  auto parse = ParseAwaitOutcome(
      R"({"exception":{"kind":"thrown","name":"TypeError",)"
      R"("message":"x is not a function","line":3,"column":14,"stack":null}})");
  ASSERT_TRUE(parse.ok) << parse.error;
  // A reference into parse, not a copy: once parse is assigned again it shows the next envelope's
  // exception. Checks through it must stay above that assignment.
  const AwaitException& thrown = parse.outcome.exception;
  EXPECT_TRUE(parse.outcome.is_exception());
  EXPECT_EQ(thrown.kind, AwaitException::Kind::kThrown);
  EXPECT_EQ(thrown.name, "TypeError");
  EXPECT_EQ(thrown.message, "x is not a function");
  EXPECT_EQ(thrown.line, 3);
  EXPECT_EQ(thrown.column, 14);
  EXPECT_FALSE(thrown.stack.has_value());
  // No "value" member leaves the optional empty. That differs from a member that is present and
  // null, which gives a filled optional holding a null Value, as the third envelope shows.
  EXPECT_FALSE(thrown.value.has_value());

  // A rejection with a non-Error value, unknown members skipped.
  parse = ParseAwaitOutcome(
      R"x({"exception":{"kind":"rejected","name":"","message":"",)x"
      R"x("line":null,"column":null,"stack":"at f (a.js:1:2)",)x"
      R"x("value":[42],"cause":"later"}})x");
  ASSERT_TRUE(parse.ok) << parse.error;
  const AwaitException& rejected = parse.outcome.exception;
  EXPECT_EQ(rejected.kind, AwaitException::Kind::kRejected);
  EXPECT_FALSE(rejected.line.has_value());
  EXPECT_FALSE(rejected.column.has_value());
  EXPECT_EQ(rejected.stack, std::string("at f (a.js:1:2)"));
  ASSERT_TRUE(rejected.value.has_value());
  EXPECT_EQ(*rejected.value, Value(Value::Array{42}));
  // A rejection with null keeps the null.
  parse = ParseAwaitOutcome(
      R"({"exception":{"kind":"rejected","name":"","message":"",)"
      R"("line":null,"column":null,"stack":null,"value":null}})");
  ASSERT_TRUE(parse.ok) << parse.error;
  ASSERT_TRUE(parse.outcome.exception.value.has_value());
  EXPECT_TRUE(parse.outcome.exception.value->is_null());

  parse = ParseAwaitOutcome(
      R"({"error":{"code":"context_released","message":"the frame navigated"}})");
  ASSERT_TRUE(parse.ok) << parse.error;
  EXPECT_TRUE(parse.outcome.is_error());
  // The envelope spells the code out while the check uses the wire constant, so changing the
  // constant without the text sent on the wire fails here.
  EXPECT_EQ(parse.outcome.error_code, pelk_wire::kAwaitErrorContextReleased);
  EXPECT_EQ(parse.outcome.error_message, "the frame navigated");
}

// Pins the reason for each refusal as well as the refusal itself, so an envelope that is rejected
// for a different fault than the one it was written for still fails the test.
TEST(AwaitOutcomeTest, MalformedEnvelopesAreRefused) {
  // The members of a complete exception without the braces round them. The case that uses it is
  // therefore at fault only through the extra "error" member beside the exception.
  const char* kThrown =
      R"("kind":"thrown","name":"E","message":"m","line":1,"column":1,"stack":null)";
  const struct {
    // A std::string rather than a pointer because one case is joined together at run time and has
    // to own its text.
    std::string json;
    const char* error;
  } kCases[] = {
      {"", "unexpected end of text at offset 0"},
      {"[1]", "not a JSON object"},
      {"{}", "empty object"},
      {R"({"value":1})", "member \"type\" is missing"},
      {R"({"type":"number"})", "member \"value\" is missing"},
      {R"({"value":1,"type":7})", "member \"type\" is not a string"},
      {R"({"value":1,"type":"number","extra":0})", "unexpected member \"extra\""},
      {R"({"value":1,"type":"number","error":{}})", "unexpected member \"error\""},
      {R"({"result":1})", "unexpected member \"result\""},
      {R"({"exception":"boom"})", "member \"exception\" is not an object"},
      {R"({"exception":{)" + std::string(kThrown) + R"(},"error":{}})",
       "unexpected member \"error\""},
      {R"({"exception":{"kind":"caught","name":"","message":"","line":null,"column":null,"stack":null}})",
       "neither thrown nor rejected"},
      {R"({"exception":{"kind":"thrown","message":"","line":null,"column":null,"stack":null}})",
       "member \"name\" is missing"},
      {R"({"exception":{"kind":"thrown","name":"","message":"","line":"3","column":null,"stack":null}})",
       "member \"line\" is not a line or column number"},
      {R"({"exception":{"kind":"thrown","name":"","message":"","line":1.5,"column":null,"stack":null}})",
       "member \"line\" is not a line or column number"},
      {R"({"exception":{"kind":"thrown","name":"","message":"","line":-1,"column":null,"stack":null}})",
       "member \"line\" is not a line or column number"},
      {R"({"exception":{"kind":"thrown","name":"","message":"","line":1,"stack":null}})",
       "member \"column\" is missing"},
      {R"({"exception":{"kind":"thrown","name":"","message":"","line":1,"column":1,"stack":5}})",
       "member \"stack\" is neither a string nor null"},
      {R"({"exception":{"kind":"thrown","name":"","message":"","line":1,"column":1}})",
       "member \"stack\" is missing"},
      {R"({"error":{"code":"cycle"}})", "member \"message\" is missing"},
      {R"({"error":{"code":1,"message":""}})", "member \"code\" is not a string"},
      {R"({"error":null})", "member \"error\" is not an object"},
      {R"({"value":1,"type":"number"} x)", "text after the value"},
  };
  for (const auto& c : kCases) {
    const auto parse = ParseAwaitOutcome(c.json);
    EXPECT_FALSE(parse.ok) << c.json;
    // Looks for the expected words anywhere in the message, so the parser may put a path or other
    // context round them.
    EXPECT_NE(parse.error.find(c.error), std::string::npos)
        << c.json << ": " << parse.error;
  }
}

// A value as deep as the limit fits in either envelope; one level more
// does not.
TEST(AwaitOutcomeTest, DepthLimitInsideTheEnvelope) {
  // Writes that many opening brackets and then as many closing ones: nested(3) is "[[[]]]", with
  // the innermost array empty.
  auto nested = [](size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  // One more array than the limit's number is still accepted, because the outermost array does not
  // count as a level. The loop tries this count and the next one up, which is refused.
  const size_t kLevels = pelk_wire::kMaxValueDepth + 1;
  for (size_t levels : {kLevels, kLevels + 1}) {
    const bool ok = levels == kLevels;
    EXPECT_EQ(ParseAwaitOutcome(R"({"value":)" + nested(levels) +
                                R"(,"type":"array"})")
                  .ok,
              ok)
        << levels;
    // The same value inside a rejection sits one object deeper than in the value form, yet has to
    // meet the same limit: the envelope's own levels must not be charged to the value.
    EXPECT_EQ(ParseAwaitOutcome(
                  R"({"exception":{"kind":"rejected","name":"","message":"",)"
                  R"("line":null,"column":null,"stack":null,"value":)" +
                  nested(levels) + "}}")
                  .ok,
              ok)
        << levels;
  }
}

// Four threads make 1000 ids each. The set drops duplicates, so it reaches 4000 only if no id came
// up twice.
TEST(AwaitOutcomeTest, RequestIdsAreUniqueAcrossThreads) {
  std::mutex mutex;
  std::set<std::string> ids;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        std::string id = pelk_hostkit::NewAwaitRequestId();
        // Taken after the id is made, so that the threads really do generate ids at the same time;
        // locking earlier would serialise the very calls under test.
        std::lock_guard<std::mutex> lock(mutex);
        ids.insert(std::move(id));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ids.size(), 4000u);
  const std::string& id = *ids.begin();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(id.rfind("pelk-await-", 0), 0u) << id;
  // The prefix is 11 characters long, so the first character that is not a lower-case hex digit
  // standing at 27 means 16 digits follow it. Something must come after them too: an id ending
  // there would give npos.
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 11), 27u) << id;
}

// Results gathered from callbacks on whatever thread runs them.
class Results {
 public:
  // The callback keeps a plain pointer to this object, so a Results must outlive every registry
  // that may still call it. The tests declare it before the AwaitedEvaluations, which is then
  // destroyed first. The name is copied into the callback.
  AwaitedEvaluations::Callback Collect(std::string name) {
    return [this, name](const AwaitedResult& result) {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.emplace_back(name, result);
      changed_.notify_all();
    };
  }
  // Bounded so that a lost callback fails the test rather than hanging it.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping, so results that arrived before the wait count as
    // well. It accepts more than asked for, which is why callers compare the exact size
    // afterwards.
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return got_.size() >= count; });
  }
  // Returns a copy made under the lock, so a test can walk it while a late callback is still
  // adding to the original.
  std::vector<std::pair<std::string, AwaitedResult>> got() {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, AwaitedResult>> got_;
};

// Ends six requests in six ways, then tries to end some of them again. Deliver, Fail and Cancel
// return whether they were the call that ended the request, and each request must yield one
// callback with the matching status.
TEST(AwaitedEvaluationsTest, EachRequestEndsOnceAndOnlyOnce) {
  using Status = AwaitedResult::Status;
  Results results;
  AwaitedEvaluations awaited(nullptr);
  const auto kLong = std::chrono::hours(1);
  ASSERT_TRUE(awaited.Add("done", kLong, results.Collect("done")));
  ASSERT_TRUE(awaited.Add("text", kLong, results.Collect("text")));
  ASSERT_TRUE(awaited.Add("bad", kLong, results.Collect("bad")));
  ASSERT_TRUE(awaited.Add("fail", kLong, results.Collect("fail")));
  ASSERT_TRUE(awaited.Add("cancel", kLong, results.Collect("cancel")));
  ASSERT_TRUE(awaited.Add("soon", std::chrono::milliseconds(1),
                          results.Collect("soon")));
  // Ids are the host's: one pending twice, or empty, is refused.
  EXPECT_FALSE(awaited.Add("done", kLong, results.Collect("dup")));
  // Should a refused Add still call its callback, the "dup" or "empty" entry would take the result
  // count beyond the six expected below.
  EXPECT_FALSE(awaited.Add("", kLong, results.Collect("empty")));

  AwaitOutcome outcome;
  outcome.kind = AwaitOutcome::Kind::kValue;
  outcome.value = Value(7);
  // Deliver takes an outcome that is already parsed, as here, or the envelope's JSON text, as in
  // the next two calls.
  EXPECT_TRUE(awaited.Deliver("done", outcome));
  EXPECT_TRUE(awaited.Deliver("text", R"({"value":"t","type":"string"})"));
  // True although the text is cut short: the return value says that the request was pending and is
  // now ended. The parse error reaches the callback as kFailed.
  EXPECT_TRUE(awaited.Deliver("bad", "{\"value\":"));
  EXPECT_TRUE(awaited.Fail("fail", "region too short"));
  EXPECT_TRUE(awaited.Cancel("cancel"));
  // Must come before the late calls below. "soon" ends by time alone, so without this wait the
  // late Deliver to it could find it still pending and succeed.
  ASSERT_TRUE(results.WaitFor(6));
  // Every end is final: a late result, a second cancel, an unknown id.
  EXPECT_FALSE(awaited.Deliver("done", outcome));
  EXPECT_FALSE(awaited.Deliver("soon", "{\"value\":1,\"type\":\"number\"}"));
  EXPECT_FALSE(awaited.Cancel("cancel"));
  EXPECT_FALSE(awaited.Fail("never", "x"));
  EXPECT_EQ(awaited.pending(), 0u);

  const struct {
    const char* name;
    Status status;
  } kExpected[] = {{"done", Status::kDone},        {"text", Status::kDone},
                   {"bad", Status::kFailed},       {"fail", Status::kFailed},
                   {"cancel", Status::kCancelled}, {"soon", Status::kTimedOut}};
  const auto got = results.got();
  ASSERT_EQ(got.size(), std::size(kExpected));
  // Searches by name instead of comparing positions, since the time-out of "soon" may land
  // anywhere among the other ends.
  for (const auto& e : kExpected) {
    size_t seen = 0;
    for (const auto& g : got) {
      if (g.first != e.name) continue;
      ++seen;
      EXPECT_EQ(g.second.status, e.status) << e.name;
      if (g.first == std::string("done")) {
        EXPECT_EQ(g.second.outcome.value, Value(7));
      } else if (g.first == std::string("text")) {
        EXPECT_EQ(g.second.outcome.value, Value("t"));
      } else if (g.first == std::string("bad")) {
        EXPECT_NE(g.second.error.find("unexpected end of text"),
                  std::string::npos);
      } else if (g.first == std::string("fail")) {
        EXPECT_EQ(g.second.error, "region too short");
      }
    }
    EXPECT_EQ(seen, 1u) << e.name;
  }
}

// Time-outs come in deadline order, whatever the order of adding, each
// through the host's executor, and an id may be used again once ended.
TEST(AwaitedEvaluationsTest, TimeOutsThroughTheExecutor) {
  Results results;
  std::atomic<int> posted{0};
  AwaitedEvaluations awaited([&](std::function<void()> task) {
    // Counted before the task runs, so by the time the third result is visible to the waiting test
    // the count is already 3. It is atomic because the executor may be called on another thread
    // than the test's.
    ++posted;
    task();
  });
  const auto ms = [](int n) { return std::chrono::milliseconds(n); };
  // Added with the latest deadline first, so order of adding would give c, a, b. The gaps of about
  // 30 ms leave room for slow Add calls; a delay longer than that between them could swap b and c.
  ASSERT_TRUE(awaited.Add("c", ms(60), results.Collect("c")));
  ASSERT_TRUE(awaited.Add("a", ms(1), results.Collect("a")));
  ASSERT_TRUE(awaited.Add("b", ms(30), results.Collect("b")));
  ASSERT_TRUE(results.WaitFor(3));
  EXPECT_EQ(posted.load(), 3);
  const auto got = results.got();
  ASSERT_EQ(got.size(), 3u);
  const char* kOrder[] = {"a", "b", "c"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].first, kOrder[i]);
    EXPECT_EQ(got[i].second.status, AwaitedResult::Status::kTimedOut);
  }
  // "a" has timed out and so is free again. With an hour to run, the new request is the one
  // counted as pending.
  EXPECT_TRUE(awaited.Add("a", std::chrono::hours(1), results.Collect("a2")));
  EXPECT_EQ(awaited.pending(), 1u);
}

// Cancel from a callback, CancelAll, then Stop: what Stop finds pending is
// dropped uncalled, and nothing can be added after it.
TEST(AwaitedEvaluationsTest, CancelAllAndStop) {
  Results results;
  AwaitedEvaluations awaited(nullptr);
  const auto kLong = std::chrono::hours(1);
  ASSERT_TRUE(awaited.Add("x", kLong, [&](const AwaitedResult& r) {
    results.Collect("x")(r);
    // The result is ignored because CancelAll on the test's thread may reach "y" first. Either way
    // "y" ends once, so the total stays at three. A registry that held a non-recursive lock while
    // calling back would hang here.
    awaited.Cancel("y");  // re-entered from a callback
  }));
  ASSERT_TRUE(awaited.Add("y", kLong, results.Collect("y")));
  ASSERT_TRUE(awaited.Add("z", kLong, results.Collect("z")));
  EXPECT_TRUE(awaited.Deliver("x", AwaitOutcome()));
  awaited.CancelAll();
  ASSERT_TRUE(results.WaitFor(3));
  EXPECT_EQ(awaited.pending(), 0u);

  // Adding still works after CancelAll, which ends what is pending without closing the registry;
  // Stop is what closes it.
  ASSERT_TRUE(awaited.Add("w", kLong, results.Collect("w")));
  awaited.Stop();
  EXPECT_EQ(awaited.pending(), 0u);
  EXPECT_FALSE(awaited.Add("v", kLong, results.Collect("v")));
  EXPECT_FALSE(awaited.Deliver("w", AwaitOutcome()));
  // Still x, y and z: neither "w", pending when Stop ran, nor "v", refused after it, was called.
  EXPECT_EQ(results.got().size(), 3u);
}

// Threads racing to end the same requests (a result, a cancel, a time-out
// of zero, CancelAll): each callback runs exactly once, whoever wins.
TEST(AwaitedEvaluationsTest, RacingEndsCallEachCallbackOnce) {
  constexpr int kThreads = 4;
  constexpr int kEach = 300;
  // Given its full size at once, since atomics cannot be moved and the vector could not grow. Like
  // total, it is declared before the registry so that it outlives any callback that writes to it.
  std::vector<std::atomic<int>> calls(kThreads * kEach);
  for (auto& c : calls) c = 0;
  std::atomic<int> total{0};
  AwaitedEvaluations awaited(nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Gives every request its own number from 0 to 1199: thread 2 at step 5 has 2 * 300 + 5 =
        // 605.
        const int n = t * kEach + i;
        const std::string id = std::to_string(n);
        // Every third request is due at once, so its time-out competes with the calls below. The
        // others get 3600000000 microseconds, one hour, and cannot time out during the test.
        const auto timeout = i % 3 == 0 ? std::chrono::microseconds(0)
                                        : std::chrono::microseconds(3600000000);
        // The number is captured by value because it is gone once this step of the loop ends,
        // while the callback may run later. The counters are shared by reference.
        ASSERT_TRUE(awaited.Add(id, timeout, [&, n](const AwaitedResult&) {
          ++calls[n];
          ++total;
        }));
        // The next thread's requests too, so that two threads race.
        const std::string other =
            std::to_string(((t + 1) % kThreads) * kEach + i);
        // The results of these three calls are ignored: any of them may lose the race, and the
        // other thread may not have added its request yet.
        awaited.Deliver(id, AwaitOutcome());
        awaited.Cancel(other);
        awaited.Fail(other, "lost");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  awaited.CancelAll();
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A request can stop being pending before its callback has finished, so the test waits for the
  // calls themselves, with a bound so that a lost one fails instead of hanging.
  while (total.load() < kThreads * kEach &&
         std::chrono::steady_clock::now() < bound)
    std::this_thread::yield();
  EXPECT_EQ(total.load(), kThreads * kEach);
  // The total alone could hide one callback run twice and another not at all, so each request's
  // own count is checked too.
  for (size_t n = 0; n < calls.size(); ++n) EXPECT_EQ(calls[n].load(), 1) << n;
  EXPECT_EQ(awaited.pending(), 0u);
}

// The first entry is the call's id and the rest are its arguments. The id must be of int type, so
// 1.0 is refused even though it is a whole number, and it runs from 1 to 2147483647.
TEST(AsyncCallTest, Decoding) {
  const struct {
    std::vector<Value> entries;
    bool ok;
    int32_t id;
    size_t arguments;
    const char* error;
  } kCases[] = {
      {{Value(1)}, true, 1, 0, ""},
      {{Value(2147483647), Value(), Value("a"),
        Value(Value::Array{Value(Value::Object{{"k", 1}})})},
       true, 2147483647, 3, ""},
      {{}, false, 0, 0, "the call has no id"},
      {{Value(0)}, false, 0, 0, "call id 0 is not above 0"},
      {{Value(-3), Value(1)}, false, 0, 0, "call id -3 is not above 0"},
      {{Value(1.0)}, false, 0, 0, "call id is a double, not an int"},
      {{Value("1")}, false, 0, 0, "call id is a string, not an int"},
  };
  for (const auto& c : kCases) {
    const auto decode = pelk_hostkit::DecodeAsyncCall(c.entries);
    EXPECT_EQ(decode.ok, c.ok) << decode.error;
    // Compared whole, so a successful decode must also leave the error empty.
    EXPECT_EQ(decode.error, c.error);
    if (!c.ok) continue;
    EXPECT_EQ(decode.call.id, c.id);
    ASSERT_EQ(decode.call.arguments.size(), c.arguments);
    for (size_t i = 0; i < c.arguments; ++i)
      EXPECT_EQ(decode.call.arguments[i], c.entries[i + 1]);
  }
}

TEST(AsyncCallTest, ReplyEntriesAndSizes) {
  using pelk_hostkit::ProcessMessageSize;
  const uint64_t kName = std::strlen(pelk_wire::kAsyncReplyMessageName);
  // The part common to all the cases: the margin, the message name and 32 bytes each for the id
  // and the success flag. The third entry, the value, is added per case.
  const uint64_t kHead = pelk_hostkit::kMessageHeaderMargin + kName + 2 * 32;

  const auto fulfil = pelk_hostkit::FulfilAsyncCall(5, Value(1.5));
  EXPECT_EQ(fulfil.Entries(), (std::vector<Value>{5, true, 1.5}));
  const auto reject = pelk_hostkit::RejectAsyncCall(6, "no");
  EXPECT_EQ(reject.Entries(), (std::vector<Value>{6, false, "no"}));

  // A list or dictionary counts as a container, then each of its entries;
  // each key as a string.
  const uint64_t kBox = 32 + pelk_hostkit::kContainerBytes;
  // Each value costs 32 bytes, and a string adds its length rounded up to a multiple of 8: 3
  // characters add 8, 9 add 16. The dictionary case adds up a box, its key "key" as 32 + 8, the
  // inner list's box, and 32 for true.
  const struct {
    Value value;
    uint64_t bytes;
  } kCases[] = {
      {Value(), kHead + 32},
      {Value("abc"), kHead + 32 + 8},
      {Value(std::string(9, 'x')), kHead + 32 + 16},
      {Value(Value::Array{}), kHead + kBox},
      {Value(Value::Array{1, "ab"}), kHead + kBox + 32 + (32 + 8)},
      {Value(Value::Object{{"key", Value(Value::Array{true})}}),
       kHead + kBox + (32 + 8) + kBox + 32},
  };
  for (const auto& c : kCases) {
    const auto reply = pelk_hostkit::FulfilAsyncCall(1, c.value);
    EXPECT_EQ(reply.bytes(), c.bytes) << pelk_hostkit::WriteJson(c.value);
    std::string error;
    EXPECT_TRUE(pelk_hostkit::CheckAsyncReply(reply, &error)) << error;
  }
}

// The limit is met by one big string as by many small entries; a value
// deeper than the renderer takes is refused too.
TEST(AsyncCallTest, RepliesBeyondTheLimitsAreRefused) {
  const uint64_t kName = std::strlen(pelk_wire::kAsyncReplyMessageName);
  // Three entries here, as the reason string's own 32 bytes are included; what remains is room for
  // its characters alone.
  const uint64_t kHead = pelk_hostkit::kMessageHeaderMargin + kName + 3 * 32;
  // The largest string that fits, and one byte-block more.
  const uint64_t room = pelk_hostkit::kMessageSizeLimit - 1 - kHead;
  // Rounded down to a multiple of 8 because strings are padded to that. With a room of 1005, 1000
  // characters fit, while 1001 would be padded to 1008 and go over. Room itself stops one byte
  // short of the limit because a size equal to it is already refused.
  const size_t fits = static_cast<size_t>(room / 8 * 8);
  std::string error;
  EXPECT_TRUE(pelk_hostkit::CheckAsyncReply(
      pelk_hostkit::RejectAsyncCall(1, std::string(fits, 'r')), &error))
      << error;
  EXPECT_FALSE(pelk_hostkit::CheckAsyncReply(
      pelk_hostkit::RejectAsyncCall(1, std::string(fits + 1, 'r')), &error));
  EXPECT_NE(error.find("reaches Chromium's limit of 134217728"),
            std::string::npos)
      << error;

  // 4 Mi entries of 32 bytes each: 128 MiB.
  Value many = Value::NewArray();
  // The entries alone come to 134217728 bytes, exactly the limit, so the list is refused whatever
  // the header and the other entries add.
  many.mutable_array()->resize(4 * 1024 * 1024);
  EXPECT_FALSE(
      pelk_hostkit::CheckAsyncReply(
      pelk_hostkit::FulfilAsyncCall(1, std::move(many)), &error));

  auto deep = [](size_t levels) {
    Value v;
    // Wraps the value in one more list each time round, starting from null: deep(2) is [[null]].
    for (size_t i = 0; i < levels; ++i) v = Value(Value::Array{std::move(v)});
    return v;
  };
  EXPECT_TRUE(pelk_hostkit::CheckAsyncReply(
      pelk_hostkit::FulfilAsyncCall(1, deep(pelk_hostkit::kMaxAsyncCallDepth + 1)),
      &error))
      << error;
  EXPECT_FALSE(pelk_hostkit::CheckAsyncReply(
      pelk_hostkit::FulfilAsyncCall(1, deep(pelk_hostkit::kMaxAsyncCallDepth + 2)),
      &error));
  // The refused value has kMaxAsyncCallDepth + 2 lists but is reported as one fewer, since the
  // outermost list is not counted as nesting.
  EXPECT_NE(error.find("nested " +
                       std::to_string(pelk_hostkit::kMaxAsyncCallDepth + 1) +
                       " deep"),
            std::string::npos)
      << error;
}

// The shared form's header: its two counts must fit the region, and a sum
// that wraps must not pass as small.
TEST(AwaitRegionTest, HeaderIsCheckedAgainstTheRegion) {
  // u32 LE id length, u64 LE text length, then the bytes.
  auto region = [](uint32_t id_bytes, uint64_t json_bytes,
                   const std::string& rest) {
    std::string r;
    // Lowest byte first, whatever the machine's own byte order: a count of 2 becomes 02 00 00 00.
    // With the 8 bytes of the next loop the header is 12 bytes, so the 11-byte case is one short.
    for (int i = 0; i < 4; ++i) r.push_back(char(id_bytes >> (8 * i)));
    for (int i = 0; i < 8; ++i) r.push_back(char(json_bytes >> (8 * i)));
    return r + rest;
  };
  // The five bytes "a1{x}" serve most cases: 2 + 3 fits exactly, 2 + 4 and 9 + 0 do not. In the
  // last, 2 plus the largest 64-bit number wraps to 1, which would seem to fit if the counts were
  // simply added. Bytes beyond the counted ones are ignored.
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
    const char* id;
    const char* text;
  } kCases[] = {
      {"exact", region(2, 3, "a1{x}"), true, "a1", "{x}"},
      {"larger region", region(2, 3, "a1{x}" + std::string(100, '\0')), true,
       "a1", "{x}"},
      {"empty id and text", region(0, 0, ""), true, "", ""},
      {"shorter than the header", std::string(11, '\0'), false, "", ""},
      {"text beyond the end", region(2, 4, "a1{x}"), false, "", ""},
      {"id beyond the end", region(9, 0, "a1{x}"), false, "", ""},
      // Counts whose sum wraps must not pass as small.
      {"sum wraps", region(2, ~uint64_t{0}, "a1{x}"), false, "", ""},
  };
  for (const auto& c : kCases) {
    // Names the case in any failure below, as the region's raw bytes would not identify it
    // readably.
    SCOPED_TRACE(c.what);
    std::string id;
    std::string_view text;
    std::string error;
    EXPECT_EQ(pelk_hostkit::ReadAwaitRegion(c.bytes, &id, &text, &error), c.ok)
        << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
