#!/usr/bin/env bash
# Builds the host kit on its own (cmake -S hostkit), installs it into a
# temporary prefix, then configures, builds and runs a small CMake project
# of a host's own that finds it with find_package and compiles as a CEF host
# does (C++17, no exceptions, no RTTI, warnings as errors). Prints one line;
# exits non-zero with the failing command's output when something fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/hostkit-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
source "$root/tools/common.sh"
jobs="$(pelk_jobs)"

run() {
  if ! "$@" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "check-hostkit-install: failed: $*" >&2
    exit 1
  fi
}

run cmake -S "$root/hostkit" -B "$work/build" -DCMAKE_BUILD_TYPE=Release
run cmake --build "$work/build" -j "$jobs"
run cmake --install "$work/build" --prefix "$work/prefix"
# The kit's reference goes with it.
[ -f "$work/prefix/share/doc/pelk_hostkit/README.md" ] ||
  { echo "check-hostkit-install: share/doc/pelk_hostkit/README.md was not installed" >&2; exit 1; }

mkdir "$work/app"
cat >"$work/app/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(host_app LANGUAGES CXX)
find_package(pelk_hostkit 2 CONFIG REQUIRED)
add_executable(host_app main.cc)
set_target_properties(host_app PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON)
target_compile_options(host_app PRIVATE -fno-exceptions -fno-rtti -Werror -Wall -Wextra)
target_link_libraries(host_app PRIVATE pelk_hostkit::hostkit)
CMAKE
cat >"$work/app/main.cc" <<'CC'
#include <pelk_hostkit/async_call.h>
#include <pelk_hostkit/awaited_evaluations.h>
#include <pelk_hostkit/evaluation_request.h>
#include <pelk_hostkit/json.h>
#include <pelk_hostkit/message_value.h>
#include <pelk_hostkit/sync_prompt.h>
#include <pelk_hostkit/wire_format.h>

#include <chrono>
#include <cstdio>
#include <string>

int main() {
  // The string "ab" and 7: a 20-byte record.
  const pelk_hostkit::SyncPrompt prompt = pelk_hostkit::DecodeSyncPrompt(
      std::u16string_view(u"type=executeInPelkSync;data=@default"),
      std::u16string_view(u"FAAAAAIAAAAAAgAAAGFiAgcAAAA="));
  if (!prompt.ok() || prompt.record.values.size() != 2 ||
      std::get<std::string>(prompt.record.values[0]) != "ab" ||
      std::get<int32_t>(prompt.record.values[1]) != 7) {
    std::printf("prompt not decoded: %s\n", prompt.error.c_str());
    return 1;
  }
  if (pelk_hostkit::DecodeSyncPrompt(std::string_view("Your name?"),
                                     std::string_view()).is_sync_call)
    return 1;
  const pelk_hostkit::MessageValues entries = {std::monostate(), 2.5, std::string("s")};
  if (!pelk_hostkit::FitsProcessMessage("EvaluateJavaScript", entries) ||
      pelk_hostkit::FitsPromptAnswer(pelk_hostkit::kMessageSizeLimit / 2))
    return 1;

  // Values, JSON and the awaited outcome, without exceptions.
  const pelk_hostkit::AwaitOutcomeParse outcome = pelk_hostkit::ParseAwaitOutcome(
      "{\"value\":{\"a\":[1,2.5,\"\\u00e9\"]},\"type\":\"object\"}");
  if (!outcome.ok || outcome.outcome.value["a"][2].string_value() != "\xC3\xA9" ||
      pelk_hostkit::ParseJson("[1,]").ok)
    return 1;
  std::string error;
  if (!pelk_hostkit::CheckAsyncReply(
          pelk_hostkit::FulfilAsyncCall(1, outcome.outcome.value), &error))
    return 1;
  pelk_hostkit::AwaitedEvaluations awaited(nullptr);
  bool done = false;
  const std::string id = pelk_hostkit::NewAwaitRequestId();
  if (!awaited.Add(id, std::chrono::seconds(5),
                   [&](const pelk_hostkit::AwaitedResult& r) {
                     done = r.status == pelk_hostkit::AwaitedResult::Status::kDone;
                   }) ||
      !awaited.Deliver(id, "{\"value\":null,\"type\":\"undefined\"}") || !done)
    return 1;

  auto request = pelk_hostkit::EvaluationRequest::Create(&error);
  if (!request) {
    std::printf("no request: %s\n", error.c_str());
    return 1;
  }
  using Status = pelk_hostkit::EvaluationRequest::Status;
  if (request->Poll() != Status::kPending ||
      request->Wait(std::chrono::milliseconds(5)) != Status::kTimedOut ||
      request->reached() || request->Acknowledge())
    return 1;
  std::printf("host kit installed and usable: %s, %zu entries\n",
              request->control_block_name().c_str(), entries.size());
  return 0;
}
CC
run cmake -S "$work/app" -B "$work/app/build" -DCMAKE_PREFIX_PATH="$work/prefix"
run cmake --build "$work/app/build" -j "$jobs"
if ! "$work/app/build/host_app"; then
  echo "check-hostkit-install: the installed kit's program failed" >&2
  exit 1
fi
