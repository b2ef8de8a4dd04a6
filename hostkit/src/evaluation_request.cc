#include "pelk_hostkit/evaluation_request.h"

#include <algorithm>
#include <thread>

#include "state_wait.h"

namespace pelk_hostkit {

namespace {

using Clock = std::chrono::steady_clock;

// Polls between two looks at the clock while spinning; a clock read costs
// more than a poll of the byte.
constexpr int kPollsPerClockRead = 64;
constexpr std::chrono::microseconds kFirstSleep{50};

}  // namespace

std::unique_ptr<EvaluationRequest> EvaluationRequest::Create(
    std::string* error, size_t control_block_size) {
  std::unique_ptr<ControlBlock> block =
      ControlBlock::Create(error, control_block_size);
  if (!block) return nullptr;
  return std::unique_ptr<EvaluationRequest>(
      new EvaluationRequest(std::move(block)));
}

EvaluationRequest::EvaluationRequest(std::unique_ptr<ControlBlock> block)
    : block_(std::move(block)) {}

EvaluationRequest::~EvaluationRequest() {
  if (!acknowledged_) Abandon();
  // The view goes before the block, as the renderer releases its own.
  text_.reset();
  block_.reset();
}

const std::string& EvaluationRequest::control_block_name() const {
  return block_->name();
}

bool EvaluationRequest::Look() {
  if (ready_ || failed_) return true;
  state_ = block_->ReadState();
  if (state_ == 0) return false;
  reached_ = true;
  if (state_ == kStateFailed || state_ == kStateWithdrawn) {
    failed_ = true;
    fields_ = ParseResultFields(block_->data(), block_->size());
    fields_.has_result = false;
    fields_.block_name.clear();
    if (state_ == kStateWithdrawn)
      fields_.error = "the renderer withdrew its result after its " +
                      std::to_string(pelk_wire::kAcknowledgeSeconds) +
                      "-second limit";
    else if (fields_.length > 0)
      fields_.error = "the renderer could not place its " +
                      std::to_string(fields_.length) +
                      "-byte result in shared memory";
    else
      fields_.error = "the renderer could not make the result text";
    return true;
  }
  if (state_ != kStateReady) return false;
  ready_ = true;
  // Only the 64 bytes already in view; the ResultBlock is opened when the
  // text is asked for, so that seeing the byte stays as quick as a load.
  fields_ = ParseResultFields(block_->data(), block_->size());
  return true;
}

EvaluationRequest::Status EvaluationRequest::Outcome() const {
  return ready_ ? Status::kReady : Status::kFailed;
}

EvaluationRequest::Status EvaluationRequest::Poll() {
  if (abandoned_) return Status::kCancelled;
  return Look() ? Outcome() : Status::kPending;
}

EvaluationRequest::Status EvaluationRequest::Wait(Clock::duration timeout,
                                                  const WaitPolicy& policy) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + timeout;
  const Clock::time_point spin_end = start + policy.spin;
  const Clock::time_point unreached_spin_end = start + policy.unreached_spin;
  const Clock::time_point yield_end = start + policy.yield;
  std::chrono::microseconds sleep = kFirstSleep;
  // Once this wait has given the core away it does not spin again: woken
  // on a renderer's core mid-hand-off, a spin would only hold it up.
  bool spun_out = false;
  if (abandoned_) return Status::kCancelled;
  for (;;) {
    for (int i = 0; i < kPollsPerClockRead; ++i)
      if (Look()) return Outcome();
    if (cancelled_.load(std::memory_order_relaxed)) return Status::kCancelled;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Look() ? Outcome() : Status::kTimedOut;
    if (!spun_out && now < (reached_ ? spin_end : unreached_spin_end))
      continue;
    spun_out = true;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - now);
    const auto nap = std::min(sleep, left);
    if (!SleepWhileUnchanged(nap)) {
      if (now < yield_end) {
        std::this_thread::yield();
        continue;
      }
      std::this_thread::sleep_for(nap);
    }
    sleep = std::min(sleep * 2, std::max(policy.max_sleep, kFirstSleep));
  }
}

void EvaluationRequest::Cancel() {
  cancelled_.store(true, std::memory_order_relaxed);
  // Ends a Wait's sleep at once (a renderer woken with it looks again and
  // sleeps on).
  WakeWaiters();
}

void EvaluationRequest::MapText() {
  if (mapped_ || !ready_ || acknowledged_ || abandoned_) return;
  mapped_ = true;
  if (!fields_.ok() || !fields_.has_result) return;
  ResultRead read;
  text_ = block_->MapResult(&read);
  result_name_removed_ = text_ != nullptr;
  fields_.error = read.error;
}

std::string_view EvaluationRequest::text() {
  MapText();
  return text_ ? text_->text() : std::string_view();
}

const std::string& EvaluationRequest::error() {
  MapText();
  return fields_.error;
}

bool EvaluationRequest::SleepWhileUnchanged(std::chrono::microseconds nap) {
  return WaitWhileStateIs(
      block_->data() + pelk_wire::ControlBlock::kStateOffset, state_, nap);
}

// Whoever sleeps on the state byte: a renderer waiting for the
// acknowledgement, a Wait of this request's.
void EvaluationRequest::WakeWaiters() {
  WakeStateWaiters(block_->data() + pelk_wire::ControlBlock::kStateOffset);
}

bool EvaluationRequest::Acknowledge(uint8_t value) {
  if (!ready_ || acknowledged_ || abandoned_ || value == kStateReady)
    return false;
  text_.reset();
  // Also when the text was never asked for: a renderer that dies before it
  // lets go then leaves no name behind. A mapped text's name went then.
  if (!result_name_removed_) block_->RemoveResultBlock();
  block_->WriteState(value);
  WakeWaiters();
  acknowledged_ = value;
  return true;
}

bool EvaluationRequest::Abandon() {
  if (acknowledged_ || abandoned_) return false;
  text_.reset();
  const uint8_t was = block_->ExchangeState(kStateAbandoned);
  WakeWaiters();
  abandoned_ = was;
  // A renderer that named a block and then died (or withdrew it and died
  // before it removed the name) leaves the name to the host; one that lives
  // removes it itself, and a second removal finds nothing.
  if (was == kStatePlacing || was == kStateReady || was == kStateWithdrawn)
    block_->RemoveResultBlock();
  return true;
}

}  // namespace pelk_hostkit
