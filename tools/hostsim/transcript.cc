/*
 * Builds the event log as one JSON object per line. Begin opens an event with its common fields,
 * the caller adds more, and Emit closes it, writes it out and keeps a copy for later lookup by
 * step. In stable mode, times become 0 and varying names become placeholders, so runs can be
 * compared.
 */
#include "tools/hostsim/transcript.h"

#include <cmath>

namespace hostsim {

Transcript::Transcript(std::ostream* out, const TranscriptOptions& options)
    : out_(out), options_(options), start_(std::chrono::steady_clock::now()) {}

JsonWriter Transcript::Begin(std::string_view event) const {
  JsonWriter json(options_.max_string);
  json.BeginObject().Key("event").Word(event);
  json.Key("step").Int(step_);
  json.Key("time_ms");
  if (options_.stable) {
    json.Int(0);
  } else {
    const std::chrono::duration<double, std::milli> since =
        std::chrono::steady_clock::now() - start_;
    // Microseconds are plenty; more digits are noise.
    json.Double(std::round(since.count() * 1000) / 1000);
  }
  return json;
}

void Transcript::Emit(JsonWriter& event) {
  event.EndObject();
  *out_ << event.text() << '\n';
  // Flushed per event, so lines already emitted survive a crash of hostsim.
  out_->flush();
  lines_.push_back({step_, event.text()});
}

void Transcript::Pid(JsonWriter& event, long pid) {
  if (options_.stable)
    event.Word("<pid>");
  else
    event.Int(pid);
}

std::string Transcript::Name(const std::string& name, const std::string& kind) {
  if (!options_.stable) return name;
  auto found = placeholders_.find(name);
  if (found != placeholders_.end()) return found->second;
  // Numbered per kind from 1: two new names of kind "pipe" give <pipe-1> and <pipe-2>, and a
  // repeated name keeps its first placeholder.
  const std::string placeholder =
      "<" + kind + "-" + std::to_string(++counts_[kind]) + ">";
  placeholders_[name] = placeholder;
  return placeholder;
}

void Transcript::Name(JsonWriter& event, const std::string& name,
                      const std::string& kind) {
  if (options_.stable)
    event.Word(Name(name, kind));
  else
    event.Utf8(name);
}

std::string Transcript::Scrub(std::string text) const {
  for (const auto& [name, placeholder] : placeholders_) {
    // The search resumes after the inserted placeholder, so replacement text is not rescanned for
    // the same name.
    for (size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + placeholder.size()))
      text.replace(at, name.size(), placeholder);
  }
  return text;
}

// The pointers refer into lines_; the transcript keeps ownership of the strings.
std::vector<const std::string*> Transcript::LinesOfStep(int step) const {
  std::vector<const std::string*> lines;
  for (const Line& line : lines_)
    if (line.step == step) lines.push_back(&line.text);
  return lines;
}

std::vector<const std::string*> Transcript::AllLines() const {
  std::vector<const std::string*> lines;
  for (const Line& line : lines_) lines.push_back(&line.text);
  return lines;
}

}  // namespace hostsim
