// How hostsim answers the page's async calls (executeInPelkAsync): rules
// tried in order on the call's frame and arguments, the first that matches
// deciding the reply, else the scenario's default; and the queue that sends
// delayed replies in order of their due time.
#ifndef TOOLS_HOSTSIM_ASYNC_RULES_H_
#define TOOLS_HOSTSIM_ASYNC_RULES_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostsim {

struct AsyncAnswer {
  enum class Kind { kAnswer, kEcho, kReject, kNever };
  Kind kind = Kind::kAnswer;
  nlohmann::json value;  // kAnswer: what the Promise fulfils with
  std::string message;   // kReject: the Error's message
  int64_t delay_ms = 0;  // after the call arrived
};

// Every field given must hold; none: any call.
struct AsyncMatch {
  std::optional<std::u16string> frame;
  // Patterns over the arguments as the transcript prints them: a list of
  // the same length (or, for the prefix, at least as long), item by item,
  // each as an expectation's pattern matches.
  std::optional<nlohmann::json> args;
  std::optional<nlohmann::json> args_prefix;
};

struct AsyncRule {
  AsyncMatch match;
  AsyncAnswer answer;
};

// The index of the first rule of |rules| that matches a call from |frame|
// with |args| (a JSON list), or nullopt.
std::optional<size_t> MatchAsyncRule(const std::vector<AsyncRule>& rules,
                                     const std::u16string& frame,
                                     const nlohmann::json& args);

// Items that fall due at given times, taken out in order of due time and,
// for one time, in the order they were added. Taking the next item is
// O(log n), so that thousands of replies with their own delays stay cheap.
template <typename Item>
class DueQueue {
 public:
  using Clock = std::chrono::steady_clock;

  void Add(Clock::time_point due, Item item) {
    heap_.push(Entry{due, next_++, std::move(item)});
  }
  bool empty() const { return heap_.empty(); }
  size_t size() const { return heap_.size(); }
  // The earliest due time; only when not empty.
  Clock::time_point next_due() const { return heap_.top().due; }
  // The earliest item if it is due at |now|.
  std::optional<Item> TakeDue(Clock::time_point now) {
    if (heap_.empty() || heap_.top().due > now) return std::nullopt;
    Item item = std::move(const_cast<Entry&>(heap_.top()).item);
    heap_.pop();
    return item;
  }

 private:
  struct Entry {
    Clock::time_point due;
    uint64_t sequence;
    Item item;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
  };
  std::priority_queue<Entry, std::vector<Entry>, Later> heap_;
  uint64_t next_ = 0;
};

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_ASYNC_RULES_H_
