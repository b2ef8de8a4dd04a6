// The transcript: one JSON object per line, each carrying the number of the
// step during which it happened and its time since the start, with long
// strings bounded and, under --stable, pids, generated names and times
// replaced so that two runs of one scenario read the same.
#ifndef TOOLS_HOSTSIM_TRANSCRIPT_H_
#define TOOLS_HOSTSIM_TRANSCRIPT_H_

#include <chrono>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hostsim/json_writer.h"

namespace hostsim {

struct TranscriptOptions {
  bool stable = false;
  size_t max_string = 4096;  // 0: no bound
};

class Transcript {
 public:
  Transcript(std::ostream* out, const TranscriptOptions& options);

  // Events from now on belong to |step| (0: start-up and the first frames;
  // 1 and up: the scenario's steps in order).
  void set_step(int step) { step_ = step; }
  int step() const { return step_; }

  // A writer that holds {"event":..., "step":..., "time_ms":... and waits
  // for the event's own fields; Emit closes and writes it.
  JsonWriter Begin(std::string_view event) const;
  void Emit(JsonWriter& event);

  // A pid as the transcript shows it: the number, or "<pid>".
  void Pid(JsonWriter& event, long pid);
  // A name that differs between runs (a block name): itself, or under
  // --stable "<kind-N>", N counting the distinct names of that kind.
  std::string Name(const std::string& name, const std::string& kind);
  // Writes Name(name, kind) into |event|: a placeholder is a word of
  // hostsim's own, never bounded.
  void Name(JsonWriter& event, const std::string& name,
            const std::string& kind);
  // |text| with every name seen by Name() replaced by its placeholder.
  std::string Scrub(std::string text) const;

  // The lines written so far, and the step each belongs to.
  std::vector<const std::string*> LinesOfStep(int step) const;
  std::vector<const std::string*> AllLines() const;

 private:
  struct Line {
    int step;
    std::string text;
  };

  std::ostream* out_;
  TranscriptOptions options_;
  std::chrono::steady_clock::time_point start_;
  int step_ = 0;
  std::vector<Line> lines_;
  std::map<std::string, std::string> placeholders_;
  std::map<std::string, int> counts_;
};

}  // namespace hostsim

#endif  // TOOLS_HOSTSIM_TRANSCRIPT_H_
